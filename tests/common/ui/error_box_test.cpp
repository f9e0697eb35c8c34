/*
 * Opens the error box and inspects it from inside its own event loop, through a callback armed
 * beforehand, because the opening call blocks until OK is clicked.
 */
#include "common/ui/error_box.h"
#include "tests/common/ui/modal_answer.h"
#include "tests/common/ui/qt_printers.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

TEST(ErrorBox, IsACriticalBoxWithTheTitleAndThePlainText)
{
    // A path with markup characters must reach the user as it is written.
    const QString text = QStringLiteral("Unable to write to /tmp/<b>x</b>&amp;.ini");
    // Set only once the window has proved to be a message box: a failed ASSERT_NE leaves just the
    // lambda, and the last check then fails as well.
    bool seen = false;
    testsupport::AnswerNextModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("LSC"));
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    ui::ShowErrorBox(nullptr, QStringLiteral("LSC"), text);
    EXPECT_TRUE(seen);
}

} // namespace
