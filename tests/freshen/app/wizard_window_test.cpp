/*
 * Builds the wizard window on a WizardMachine with default start values and compares what Qt
 * reports about its widgets with the expected layout. Widgets are reached by object name, so
 * renaming one in the window breaks the lookup here. The first test reads the state without ever
 * showing the window, the second shows it under several fonts and measures its labels. The
 * application font is shared by the whole process, so the second test puts the original back after
 * its rounds.
 */
#include "common/ui/link_label.h"
#include "freshen/app/wizard_window.h"
#include "freshen/core/wizard_machine.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using freshen::WizardMachine;
using freshen::WizardStart;
using freshen::WizardWindow;

// Returns the child of that name and type, still owned by the window. A missing widget is recorded
// as a failure but does not end the test, so the result is then null and must not be dereferenced.
template <typename T = QLabel> T* Find(const WizardWindow& window, const char* name)
{
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Every caption fits its label: one-line labels get their full width, wrapped ones the
// height their text needs at their width.
void ExpectNothingClipped(const WizardWindow& window)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show once the window does, so a label hidden on
        // its own account is skipped even if it still holds text. An empty label has nothing to
        // clip.
        if (!label->isVisibleTo(&window) || label->text().isEmpty())
            continue;
        const QString name = label->objectName();
        if (label->wordWrap()) {
            // The change notes are cut by design.
            if (name != QLatin1String("Label10")) {
                // heightForWidth gives the height of the text wrapped at the label's present
                // width, which a plain size hint would not take into account.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << name.toStdString();
            }
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name.toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << name.toStdString();
        }
    }
}

TEST(WizardWindowLayout, InitialStateAsDesigned)
{
    WizardMachine machine(WizardStart{});
    WizardWindow window(machine);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Program name Update Wizard"));
    EXPECT_GE(window.width(), 496);
    EXPECT_GE(window.height(), 360);
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // fixed size
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags
                 & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint
                    | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    struct Caption
    {
        const char* name;
        const char* text;
        bool visible;
    };
    // Hidden labels are listed too: their text is checked as well, so "unknown" must already be in
    // place before they are first shown.
    const Caption captions[] = {
        {"Label3", "Title", true},
        {"Label1", "Subtitle", true},
        {"Label11", "Verify connection", true},
        {"Label15", "Get PAD information", true},
        {"Label18", "Compare versions", true},
        {"Label19", "Download update", true},
        {"Label20", "View instructions", true},
        {"Label2", "Your version:", true},
        {"Label9", "unknown", true},
        {"Label5", "PAD version:", true},
        {"Label4", "unknown", false},
        {"Label6", "Release date:", true},
        {"Label7", "unknown", false},
        {"Label21", "File name:", true},
        {"Label22", "unknown", false},
        {"Label12", "File size:", true},
        {"Label13", "unknown", false},
        {"Label14", "Web site:", true},
        {"Label8", "Changes:", true},
        {"Label10", "", false},
        {"Label17", "", true},
        {"Label16", "To continue, click Next.", true},
    };
    for (const Caption& c : captions) {
        const QLabel* label = Find(window, c.name);
        // Find alone would let the loop go on with a null label; this ends the test before the
        // dereference.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(label->isVisibleTo(&window), c.visible) << c.name;
        // Under Qt's automatic format, a value that looks like HTML would be rendered as markup
        // instead of being shown as written.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.name;
    }
    EXPECT_TRUE(Find(window, "Label1")->font().bold());
    EXPECT_TRUE(Find(window, "Label9")->font().bold());
    EXPECT_TRUE(Find(window, "Label4")->font().bold());
    EXPECT_TRUE(Find(window, "Label17")->font().bold());
    // The PAD's detail values stand in the link colour, their captions in the text colour.
    for (const char* name : {"Label4", "Label7", "Label22", "Label13", "Label10"})
        EXPECT_EQ(Find(window, name)->foregroundRole(), QPalette::Link) << name;
    EXPECT_NE(Find(window, "Label5")->foregroundRole(), QPalette::Link);

    // The check mark is held by Image2, hidden; the other marks start empty.
    EXPECT_FALSE(Find(window, "Image2")->isVisibleTo(&window));
    EXPECT_FALSE(Find(window, "Image2")->pixmap().isNull());
    for (const char* name : {"Image3", "Image4", "Image5", "Image6"})
        EXPECT_TRUE(Find(window, name)->pixmap().isNull()) << name;
    EXPECT_FALSE(Find(window, "Image1")->pixmap().isNull());

    const auto* bar = Find<QProgressBar>(window, "ProgressBar1");
    EXPECT_FALSE(bar->isVisibleTo(&window));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    struct Button
    {
        const char* name;
        const char* text;
        bool visible;
    };
    for (const Button& b : {Button{"Button2", "Next >", true}, Button{"Button3", "Cancel", true},
                            Button{"Button1", "Web site", false}}) {
        const auto* button = Find<QPushButton>(window, b.name);
        EXPECT_EQ(button->text(), QString::fromLatin1(b.text)) << b.name;
        EXPECT_EQ(button->isVisibleTo(&window), b.visible) << b.name;
        EXPECT_FALSE(button->isDefault()) << b.name;
        EXPECT_FALSE(button->autoDefault()) << b.name;
    }

    // The page text holds the welcome text, with the PAD standard's page as its one link.
    const auto* page = Find<ui::LinkLabel>(window, "JvLinkLabel2");
    EXPECT_EQ(page->Caption(), freshen::WelcomeText());
    // Comparing the whole list also rules out a second link. PAD_STANDARD_HOST has to be a string
    // literal, since it is joined to its neighbours at compile time.
    EXPECT_EQ(page->Links(), QStringList{QStringLiteral("http://" PAD_STANDARD_HOST "/pad")});
    EXPECT_TRUE(Find<ui::LinkLabel>(window, "JvLinkLabel1")->isVisibleTo(&window));
}

TEST(WizardWindowLayout, LargerFontsGrowTheWindowInsteadOfClipping)
{
    const QFont original = QApplication::font();
    // The height limit below scales with each size: at a line spacing of 20 pixels the window must
    // stay under 36 * 20 = 720, while 31 lines of text take 620.
    for (const int points : {8, 12, 16}) {
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        WizardMachine machine(WizardStart{});
        WizardWindow window(machine);
        window.findChild<ui::LinkLabel*>(QStringLiteral("JvLinkLabel2"))->show();
        window.show();
        // Sizes are read only after the window is on screen, when its layout has been applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The helper's messages name only the label; the trace adds the point size.
        SCOPED_TRACE(points);
        ExpectNothingClipped(window);
        // Grown only as far as the font needs: the tallest page (the instructions above the
        // checks of the saved update, and the hint) takes about 31 lines of text.
        EXPECT_LT(window.height(), 36 * QFontMetrics(font).lineSpacing());
    }
    // Without this, tests run later in the same process would start with the 16-point font of the
    // last round.
    QApplication::setFont(original);
}

} // namespace
