/*
 * Builds a machine and its window for a test, and answers the modal dialogs that the wizard opens.
 * A modal dialog blocks the click or start that opened it, so a test arranges the answer first and
 * triggers the dialog afterwards.
 */
#include "tests/freshen/app/wizard_fixture.h"

#include "tests/common/ui/modal_answer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace freshentest {

WizardFixture::WizardFixture() = default;

// The window goes before its machine, whose hooks lead into it.
WizardFixture::~WizardFixture()
{
    m_window.reset();
}

freshen::WizardWindow& WizardFixture::Start(const std::string& version,
                                            std::vector<std::string> extra)
{
    // On a second Start the old window has to go before m_machine is replaced, since it refers to
    // the old machine.
    m_window.reset();
    m_machine = std::make_unique<freshen::WizardMachine>(StartWith(version, std::move(extra)));
    m_machine->FormCreate();
    m_window = std::make_unique<freshen::WizardWindow>(*m_machine);
    // The window object exists even when it is not wanted, so Window and Find work either way;
    // only showing it depends on the machine.
    if (m_machine->WindowWanted())
        m_window->Open();
    return *m_window;
}

void WizardFixture::ClickNext()
{
    QTest::mouseClick(Find<QPushButton>("Button2"), Qt::LeftButton);
}

void WizardFixture::AnswerFolderDialog(const std::string& folder)
{
    // The folder is captured by value, because the answer runs after this method has returned.
    testsupport::AnswerNextModal([folder](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr) << "the modal window is not a file dialog";
        if (folder.empty()) {
            dialog->reject();
            return;
        }
        // The folder is opened and confirmed with no name typed, as "Choose" does in a folder
        // the user has walked into.
        dialog->setDirectory(QString::fromStdString(folder));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
        // QFileDialog's own accept is protected. Through the base class the call is allowed, and
        // being virtual it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
}

void WizardFixture::AnswerMessageBox(QString& title, QString& text)
{
    // Captured by reference, so the caller's strings must live until the box has been answered.
    testsupport::AnswerNextModal([&title, &text](QWidget* box) {
        title = box->windowTitle();
        if (auto* messageBox = qobject_cast<QMessageBox*>(box))
            text = messageBox->text();
        static_cast<QDialog*>(box)->accept();
    });
}

void WizardFixture::RefuseFolderDialog()
{
    m_refuse = std::make_unique<QTimer>();
    // A timer still fires inside a modal dialog's own event loop, so the dialog is found while the
    // test's click is blocked by it.
    QObject::connect(m_refuse.get(), &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a folder dialog opened";
            dialog->reject();
        }
    });
    m_refuse->start(10);
}

} // namespace freshentest
