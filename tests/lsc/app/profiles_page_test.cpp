// The profile editor as the user meets it: a real page in a window on the offscreen platform,
// a real INI file in a world of its own, and clicks and keys as a user gives them.

#include "lsc/app/profiles_page.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "tests/common/ui/modal_answer.h"
#include "tests/common/ui/qt_printers.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::AnswerNextModal;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// The guard's box must show exactly this text. The tests compare it through L(), on the first
// start and again after the last profile has been deleted.
constexpr const char* kNoProfile = "No profile defined, create a profile first.";

// Writes a script that the page, a scan or the desktop can start. The call to fs::permissions
// replaces the old mode instead of adding to it, so the file ends up readable, writable and
// executable for its owner and closed to everyone else.
void MakeExecutable(const std::string& path, const std::string& content)
{
    WriteWholeFile(path, content);
    fs::permissions(path, fs::perms::owner_all);
}

// Decodes as UTF-8 because profile names such as "Café Wi-Fi" hold letters beyond ASCII; read as
// Latin-1, the two bytes of "é" would become two characters and the comparison would fail.
QString L(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << L(name);
    return list;
}

// Polls the condition and lets the event loop run between two looks, so timers, layouts and
// signals of the page make progress meanwhile. The condition is checked before the deadline, so
// one that already holds succeeds even with no time left. It can be evaluated many times and must
// have no side effects. A timeout gives false and records no test failure; the caller has to
// assert on the result.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Gives each test its own world, store and window. A test writes its INI file first and calls
// Open() afterwards, because the page shows what the store has read by then. What the page holds
// in memory is checked through m_store; what has reached the file is checked through Stored() and
// StoredSections().
class ProfilesPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AnswerMessage() expects this name as the title of the message boxes.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("LSC"));
        fs::create_directories(m_world.ConfigHome() + "/Lanscout");
    }

    // The page is a child of the window and is deleted with it, while the store it refers to and
    // the world are still alive. m_page dangles from here on.
    void TearDown() override { m_window.reset(); }

    std::string IniPath() const { return m_world.ConfigHome() + "/Lanscout/Lanscout.ini"; }
    void WriteIni(const std::string& content) const { WriteWholeFile(IniPath(), content); }
    std::string Ini() const { return ReadWholeFile(IniPath()); }

    // Start-up as the program does it: settings and section names read, then the window shown.
    void Open()
    {
        m_store.LoadSettings();
        m_store.ListSections();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        // The page works on the fixture's own store, so a test can look into m_store.Record() and
        // see the record that the editor is using.
        m_page = new lsc::ProfilesPage(m_store, m_window.get());
        layout->addWidget(m_page);
        m_window->resize(520, 300);
        m_window->show();
        m_page->FormShow();
        // A failed ASSERT leaves Open() but not the test that called it, which then carries on
        // with whatever has been built so far.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // A widget reports the keyboard focus only in an active window, and the shortcut and day
        // count tests depend on real focus changes.
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Looks a control up by its object name, at any depth below the page. A wrong name or type is
    // reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the
    // caller then gets null, and most would dereference it at once. The name printed with the
    // failure tells which lookup went wrong.
    template <typename T> T* Find(const char* name) const
    {
        T* widget = m_page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // These accessors search again at each call instead of keeping pointers, so they still work
    // when a test closes the window and opens a second one. The strings are the object names set
    // by the page and must change together with them.
    QListWidget* List() const { return Find<QListWidget>("ListBox1"); }
    QLineEdit* Identifier() const { return Find<QLineEdit>("LabeledEdit2"); }
    QLineEdit* Program() const { return Find<QLineEdit>("LabeledEdit1"); }
    QLineEdit* Parameters() const { return Find<QLineEdit>("parametersLineEdit"); }
    QRadioButton* FoundRadio() const { return Find<QRadioButton>("foundRadioButton"); }
    QRadioButton* NotFoundRadio() const { return Find<QRadioButton>("notFoundRadioButton"); }
    QCheckBox* OnceEvery() const { return Find<QCheckBox>("onceEveryCheckBox"); }
    QSpinBox* Days() const { return Find<QSpinBox>("dayCountSpinBox"); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }

    // Reads the rows from top to bottom, so a comparison with Names() checks the order of the
    // profiles as well as their presence.
    QStringList ListedNames() const
    {
        QStringList names;
        for (int row = 0; row < List()->count(); ++row)
            names << List()->item(row)->text();
        return names;
    }

    // An item view takes its mouse events on the viewport, and visualItemRect() gives coordinates
    // of that viewport, so the click has to go there and not to the list itself. The row must
    // exist.
    void ClickRow(int row) const
    {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    // Replaces the text with key events, so the page sees what a user's typing would cause,
    // including every intermediate text. Typing "x.bat" passes through "x.ba", for instance,
    // before the batch rule applies. An empty text leaves the field empty.
    void Retype(QLineEdit* edit, const QString& text) const
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Answers the next message box by pressing its OK button; its text goes to `text`.
    static void AnswerMessage(QString* text)
    {
        // The answer has to be prepared before the box opens, because the code that opens a modal
        // box goes on only after the box has been closed. The lambda keeps the bare pointer, so
        // the caller's string must live until then.
        AnswerNextModal([text](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // This ASSERT ends the lambda only. If another kind of window came up, it would not be
            // closed here.
            ASSERT_NE(box, nullptr) << "not a message box";
            *text = box->text();
            EXPECT_EQ(box->windowTitle(), QStringLiteral("LSC"));
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    }

    // Runs `action`, which must open one message box, and returns the box's text.
    QString MessageOf(const std::function<void()>& action)
    {
        // The string lives only as long as this call, so the box must have been answered by the
        // time the action returns.
        QString text;
        AnswerMessage(&text);
        action();
        return text;
    }

    // Answers the "New profile" question by typing `name` and pressing OK, or cancels it.
    // With `message`, the box that the answer brings is answered too and its text kept there.
    void AnswerNewProfile(const std::optional<QString>& name, QString* message = nullptr)
    {
        // Both values are captured by copy, since this function has returned long before the
        // dialog opens and the lambda runs. The message pointer itself must still be valid at that
        // time.
        AnswerNextModal([name, message](QWidget* window) {
            auto* dialog = qobject_cast<QInputDialog*>(window);
            ASSERT_NE(dialog, nullptr) << "not the input dialog";
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New profile"));
            EXPECT_EQ(dialog->labelText(),
                      QStringLiteral("Please type the name of the new profile"));
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            // The dialog starts empty every time, whatever was typed or refused before, and takes
            // names of up to 255 characters.
            EXPECT_EQ(edit->text(), QString());
            EXPECT_EQ(edit->maxLength(), 255);
            // No value means Cancel. An empty string is a different case: it types nothing and
            // presses OK.
            if (!name) {
                dialog->reject();
                return;
            }
            // QTest types ASCII only; the rest comes in as an input method or a paste puts it.
            const bool typeable = std::all_of(name->begin(), name->end(), [](QChar c) {
                // Codes 32 to 126 can be typed. The "é" of "Café Wi-Fi" and the tab of "tab\tin"
                // fall outside, and one such character makes the whole name go in by insert(). An
                // empty name counts as typeable and sends no keys.
                return c.unicode() >= 32 && c.unicode() < 127;
            });
            if (!typeable)
                edit->insert(*name);
            else
                QTest::keyClicks(edit, *name);
            // Prepared before accept(), because the box with the refusal follows the closing of
            // this dialog inside the same trigger of the action.
            if (message != nullptr)
                AnswerMessage(message);
            dialog->accept();
        });
    }

    // Finds a menu action by its exact caption. A missing one fails the test and gives null, which
    // callers that trigger the result directly would dereference.
    QAction* MenuAction(const char* caption) const
    {
        for (QAction* action : m_page->MenuActions()) {
            if (action->text() == QLatin1String(caption))
                return action;
        }
        ADD_FAILURE() << "no menu item " << caption;
        return nullptr;
    }

    // Reads the profile from the file with a fresh store. The result therefore shows what has been
    // saved, and edits that exist only in the page or in m_store do not appear in it.
    lsc::TIniRec Stored(const std::string& name) const
    {
        lsc::Store reader;
        reader.LoadProfile(name);
        return reader.Record();
    }

    // Lists the sections of the file in their order, with "settings" among them when the file has
    // it. That is why the expected lists are one longer than the list of profiles on the page.
    std::vector<std::string> StoredSections() const
    {
        lsc::Store reader;
        reader.ListSections();
        return reader.SectionNames();
    }

    // Members are destroyed in reverse order, so the world, declared first, is in place before the
    // store is made and is still there when the store and the window go.
    testsupport::TempWorld m_world;
    lsc::Store m_store;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window, not by the fixture; valid from Open() until m_window is reset.
    lsc::ProfilesPage* m_page = nullptr;
};

// Home sets every field that the tests edit and carries a last run date that saving must keep.
// Office has parameters and a program without an extension. Travel leaves out everything but its
// identifier, so its other values come from the defaults.
const char* const kThreeProfiles = "[settings]\nDefaultEditor=notepad.exe\n"
                                   "[Home]\nHostName=home-host\nExecute=/opt/home.sh\n"
                                   "DoIfFound=1\nOnceAday=1\nNumberOfDays=3\nLastRunDate=01/02/20\n"
                                   "[Office]\nHostName=office-host\nExecute=office\n"
                                   "Parameters=-q\nDoIfFound=0\n"
                                   "[Travel]\nHostName=travel-host\n";

TEST_F(ProfilesPageTest, ControlsComeInTheirTabOrderWithCaptionsHintsAndLimits)
{
    Open();
    // Eleven controls give ten neighbouring pairs to check. A new control on the page has to be
    // entered at its place here.
    const std::vector<QWidget*> order = {FoundRadio(),      Identifier(),      Button("Button2"),
                                         NotFoundRadio(),   OnceEvery(),       Days(),
                                         Program(),         Button("Button7"), Parameters(),
                                         Button("Button8"), Button("Button3")};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        // The spin box's own edit follows it in the chain.
        QWidget* next = order[i]->nextInFocusChain();
        // Widgets inside the current control are stepped over, so that the comparison is made with
        // the next control of the page.
        while (next != nullptr && order[i]->isAncestorOf(next))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << "after " << order[i]->objectName().toStdString();
    }

    EXPECT_EQ(FoundRadio()->text(), QStringLiteral("Execute when the identifier can be found."));
    EXPECT_EQ(NotFoundRadio()->text(),
              QStringLiteral("Execute when the identifier can NOT be found."));
    EXPECT_EQ(OnceEvery()->text(), QStringLiteral("Run only once every:"));
    EXPECT_EQ(Button("Button2")->text(), QStringLiteral("Test availability"));
    EXPECT_EQ(Button("Button7")->text(), QStringLiteral("Browse ..."));
    EXPECT_EQ(Button("Button8")->text(), QStringLiteral("Edit batch file"));
    EXPECT_EQ(Button("Button3")->text(), QStringLiteral("Test execute"));
    EXPECT_EQ(Identifier()->toolTip(),
              QStringLiteral(
                  "Host, user, computer, share, directory, file, URL, ip address or wifi:NAME."));
    EXPECT_EQ(Program()->toolTip(),
              QStringLiteral("Host, URL, computer, share, directory, file or ip address."));
    EXPECT_EQ(Parameters()->toolTip(), Program()->toolTip());
    EXPECT_EQ(Days()->minimum(), 1);
    EXPECT_EQ(Days()->maximum(), 365);
    EXPECT_EQ(List()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(List()->isSortingEnabled());

    // Each field is found by the caption that stands for it.
    std::map<QString, QWidget*> buddies;
    // A label without a buddy is stored with null, and a caption that is not on the page gives
    // null when it is looked up below. Either way the comparison with the expected control fails.
    for (QLabel* label : m_page->findChildren<QLabel*>())
        buddies[label->text()] = label->buddy();
    EXPECT_EQ(buddies[QStringLiteral("Lanscout (host, share, user, url):")], Identifier());
    EXPECT_EQ(buddies[QStringLiteral("Program or batch file to execute:")], Program());
    EXPECT_EQ(buddies[QStringLiteral("Parameters for program:")], Parameters());
    EXPECT_EQ(buddies[QStringLiteral("days.")], Days());

    // The edits take the extra width; the buttons stay at the right edge.
    const int narrow = Identifier()->width();
    // Measured before the window grows, so that the same distance can be expected at the new
    // width.
    const int rightGap = m_page->width() - Button("Button2")->geometry().right();
    m_window->resize(800, 400);
    // The layout follows the resize through events, so the new width may not be there at once. As
    // soon as the edit has grown, the other geometry can be compared.
    ASSERT_TRUE(WaitFor([&] { return Identifier()->width() > narrow; }));
    EXPECT_EQ(m_page->width() - Button("Button2")->geometry().right(), rightGap);
    EXPECT_EQ(Program()->width(), Identifier()->width());
    // The list has an upper limit in width, so the space gained by the larger window goes to the
    // edits.
    EXPECT_LE(List()->width(), 168);
}

// Tries the ways in which a user could change a field while there is no profile to hold the
// change: typing, pasting, arrow keys, the space bar and mouse buttons. Each must bring the
// message and leave the control as it was.
TEST_F(ProfilesPageTest, FirstStartWithoutProfilesGuardsEveryFieldUntilOneIsCreated)
{
    Open();
    EXPECT_EQ(List()->count(), 0);
    // The empty list says how to begin.
    QLabel* hint = Find<QLabel>("noProfilesLabel");
    EXPECT_EQ(hint->text(), QStringLiteral("No profiles yet: Profiles > New profile creates one."));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(Identifier()->text().isEmpty());
    // The record's DoIfFound is still false, so "not found" shows.
    EXPECT_TRUE(NotFoundRadio()->isChecked());
    EXPECT_EQ(Days()->value(), 1);
    // With no profile the parameters are disabled although the program is empty. Once a profile is
    // there, an empty program leaves them enabled, as the test of Clear shows.
    EXPECT_FALSE(Parameters()->isEnabled());
    EXPECT_FALSE(Button("Button8")->isEnabled());

    // One letter only: MessageOf() prepares the answer to a single box.
    EXPECT_EQ(MessageOf([&] { QTest::keyClicks(Identifier(), QStringLiteral("x")); }),
              L(kNoProfile));
    EXPECT_TRUE(Identifier()->text().isEmpty());

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    EXPECT_EQ(MessageOf([&] { QTest::keyClick(Program(), Qt::Key_V, Qt::ControlModifier); }),
              L(kNoProfile));
    // The key goes straight to the spin box. The value must still be 1 below, so the guard has to
    // take the key before the box can act on it.
    EXPECT_EQ(MessageOf([&] { QTest::keyClick(Days(), Qt::Key_Up); }), L(kNoProfile));
    EXPECT_EQ(MessageOf([&] { QTest::keyClick(FoundRadio(), Qt::Key_Down); }), L(kNoProfile));
    EXPECT_EQ(MessageOf([&] { QTest::keyClick(OnceEvery(), Qt::Key_Space); }), L(kNoProfile));
    EXPECT_TRUE(Program()->text().isEmpty());
    EXPECT_EQ(Days()->value(), 1);
    EXPECT_TRUE(NotFoundRadio()->isChecked());
    EXPECT_FALSE(OnceEvery()->isChecked());

    // A press of any mouse button, the middle one's paste included, moves to the list.
    for (QWidget* control : std::vector<QWidget*>{Identifier(), Button("Button3"), OnceEvery()}) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
            EXPECT_EQ(MessageOf([&] { QTest::mouseClick(control, button); }), L(kNoProfile))
                << control->objectName().toStdString();
            // The focus ends on the list after every press, so each round of the loop starts from
            // the same state.
            EXPECT_EQ(m_window->focusWidget(), List()) << control->objectName().toStdString();
        }
    }
    EXPECT_TRUE(Identifier()->text().isEmpty());
    EXPECT_FALSE(OnceEvery()->isChecked());

    // Tab still moves on, and nothing is saved on closing.
    QTest::keyClick(Identifier(), Qt::Key_Tab);
    // An open modal widget here would mean that the guard had treated Tab as an attempt to edit.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(m_page->FormClose());
    // Not even a settings section has been written.
    EXPECT_EQ(StoredSections(), std::vector<std::string>{});

    // Once a profile exists the same typing goes into the field.
    AnswerNewProfile(QStringLiteral("Home"));
    QAction* newProfile = MenuAction("New profile");
    newProfile->trigger();
    // The hint depends on the list being empty, so it goes as soon as the first profile has been
    // added, before anything is saved.
    EXPECT_FALSE(hint->isVisible());
    QTest::keyClicks(Identifier(), QStringLiteral("x"));
    EXPECT_EQ(Identifier()->text(), QStringLiteral("x"));
}

// Follows the "New profile" question through cancel, duplicate, empty, unusable and good names.
// Home must stay the current profile, with its edit saved, until a name is accepted.
TEST_F(ProfilesPageTest, NewProfileRefusesDuplicatesAndUnusableNamesAndSavesBeforeAsking)
{
    WriteIni(kThreeProfiles);
    Open();
    QAction* newProfile = MenuAction("New profile");
    ASSERT_NE(newProfile, nullptr);
    // The menu's action carries no shortcut. Ctrl+N sits on the list's own action, so that it
    // works only while the list has the focus.
    EXPECT_TRUE(newProfile->shortcut().isEmpty());

    // The edit of the current profile is saved before the question, also when it is cancelled.
    Retype(Identifier(), QStringLiteral("edited-home"));
    AnswerNewProfile(std::nullopt);
    newProfile->trigger();
    EXPECT_EQ(ListedNames(), Names({"Home", "Office", "Travel"}));
    EXPECT_EQ(Stored("Home").HostName, "edited-home");

    QString message;
    // Names are compared without regard to case: "oFFICE" collides with "Office".
    AnswerNewProfile(QStringLiteral("oFFICE"), &message);
    newProfile->trigger();
    EXPECT_EQ(message, QStringLiteral("Profile name alreay exists, choose another profile name."));
    // An empty name confirmed with OK adds nothing. No answer to a message box is prepared, since
    // none is expected.
    AnswerNewProfile(QString());
    newProfile->trigger();
    EXPECT_EQ(List()->count(), 3);

    // "settings" is the section of the program's own settings and is refused in any case. Square
    // brackets delimit a section header in the file. Blanks at either end and a tab inside the
    // name are refused with the same message.
    for (const char* name : {"settings", "SETTINGS", "a]b", "[x", " lead", "trail ", "tab\tin"}) {
        AnswerNewProfile(QString::fromLatin1(name), &message);
        newProfile->trigger();
        EXPECT_TRUE(message.startsWith(QStringLiteral("A profile name cannot be"))) << name;
    }
    EXPECT_EQ(List()->count(), 3);
    // After all the refusals the store still holds the profile that was being edited.
    EXPECT_EQ(m_store.Record().ProfileName, "Home");

    // A new profile comes last, selected and empty, without the last run date of the one
    // before it; its section is written by the next save, here the switch back.
    AnswerNewProfile(QStringLiteral("Café Wi-Fi"));
    newProfile->trigger();
    EXPECT_EQ(ListedNames(), Names({"Home", "Office", "Travel", "Café Wi-Fi"}));
    EXPECT_EQ(List()->currentRow(), 3);
    EXPECT_TRUE(FoundRadio()->isChecked());
    EXPECT_FALSE(OnceEvery()->isChecked());
    EXPECT_EQ(Days()->value(), 1);
    EXPECT_TRUE(Identifier()->text().isEmpty());
    EXPECT_TRUE(Program()->text().isEmpty());
    // Home was loaded with the date 01/02/20. If the new record kept it, the new profile would
    // look as if it had already run.
    EXPECT_EQ(m_store.Record().LastRunDate, "");
    // The settings section and the three old profiles: the new name is in the list but not in the
    // file yet.
    EXPECT_EQ(StoredSections().size(), 4u);
    // Leaving the new profile saves it, which appends its section after the others.
    ClickRow(0);
    EXPECT_EQ(StoredSections().back(), "Café Wi-Fi");
    EXPECT_EQ(Stored("Café Wi-Fi").LastRunDate, "");
    EXPECT_TRUE(Stored("Café Wi-Fi").DoIfFound);
}

// A profile that the section list could not hold would vanish at the next start; the page
// refuses its name and says why.
TEST_F(ProfilesPageTest, NewProfileRefusesANameThatTheSectionListCannotHold)
{
    std::string content = "[Home]\n";
    // Counting from 100 to 273 keeps the number at three digits, so each name has 93 bytes and
    // takes 94 with its terminator. That makes 16362 bytes in use and 22 free, enough for 21
    // characters and a terminator.
    for (int i = 0; i < 174; ++i)
        content += "[" + std::string(90, 'p') + std::to_string(100 + i) + "]\n";
    // 5 + 174 * 94 + 1 of the 16384 bytes are taken: room for a name of 21 bytes.
    WriteIni(content);
    Open();
    QAction* newProfile = MenuAction("New profile");
    QString message;
    // 255 letters are the most the dialog accepts, so the name passes the question itself and is
    // refused for want of room.
    AnswerNewProfile(QString(255, u'n'), &message);
    newProfile->trigger();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The profile list is full")))
        << message.toStdString();
    EXPECT_EQ(List()->count(), 175);
    // Five letters and a terminator take 6 of the 22 free bytes, so the refusal depends on the
    // length of the name and not on the number of profiles.
    AnswerNewProfile(QStringLiteral("Short"));
    newProfile->trigger();
    EXPECT_EQ(ListedNames().back(), QStringLiteral("Short"));
}

// Checks that changing the row writes the old profile before the new one is loaded, by mouse and
// by key, with an edit and without one.
TEST_F(ProfilesPageTest, EverySwitchSavesTheProfileThatWasCurrent)
{
    WriteIni(kThreeProfiles);
    Open();
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Identifier()->text(), QStringLiteral("home-host"));
    EXPECT_EQ(Days()->value(), 3);

    Retype(Identifier(), QStringLiteral("home-edited"));
    QTest::mouseClick(NotFoundRadio(), Qt::LeftButton);
    ClickRow(1);
    EXPECT_EQ(Stored("Home").HostName, "home-edited");
    EXPECT_FALSE(Stored("Home").DoIfFound);
    // The date was not edited here, yet it has to go through the save unchanged.
    EXPECT_EQ(Stored("Home").LastRunDate, "01/02/20");
    EXPECT_EQ(Identifier()->text(), QStringLiteral("office-host"));
    EXPECT_TRUE(NotFoundRadio()->isChecked());
    EXPECT_EQ(Parameters()->text(), QStringLiteral("-q"));
    EXPECT_EQ(m_store.Record().ProfileName, "Office");

    // Without an edit the switch saves all the same: a section removed behind the page's back
    // comes back with the editor's content.
    WriteIni(ReadWholeFile(IniPath()).replace(Ini().find("[Office]"), 0, "[Gone]\n"));
    lsc::Store eraser;
    eraser.EraseProfile("Office");
    // Moves from Office to Travel with the keyboard, which must save just as a click does. Office
    // is written back from the editor, since its section is no longer in the file.
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(m_store.Record().ProfileName, "Travel");
    EXPECT_EQ(Stored("Office").HostName, "office-host");
    EXPECT_EQ(Stored("Office").Parameters, "-q");
}

// Deletes from three profiles down to none. The list, the record, the fields and the file are
// checked together, because a record left behind by a deleted profile could be saved again by the
// next switch.
TEST_F(ProfilesPageTest, DeleteRemovesTheSelectedProfileAndTheLastLeavesNoCurrentProfile)
{
    WriteIni(kThreeProfiles);
    Open();
    ClickRow(1);
    QAction* remove = MenuAction("Delete profile");
    remove->trigger();
    EXPECT_EQ(ListedNames(), Names({"Home", "Travel"}));
    EXPECT_EQ(StoredSections(), (std::vector<std::string>{"settings", "Home", "Travel"}));
    // After a deletion the first row becomes current and its profile is loaded, even though the
    // deleted one stood further down.
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Identifier()->text(), QStringLiteral("home-host"));
    EXPECT_EQ(m_store.Record().ProfileName, "Home");
    // The settings in the same file are not touched by deleting a profile.
    EXPECT_NE(Ini().find("DefaultEditor=notepad.exe"), std::string::npos);

    remove->trigger();
    // Home is gone by now, so row 0 is Travel, the only profile left.
    ClickRow(0);
    EXPECT_EQ(m_store.Record().ProfileName, "Travel");
    QTest::mouseClick(NotFoundRadio(), Qt::LeftButton);
    remove->trigger();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Find<QLabel>("noProfilesLabel")->isVisible());
    EXPECT_EQ(m_store.Record().ProfileName, "");
    EXPECT_TRUE(Identifier()->text().isEmpty());
    EXPECT_TRUE(Program()->text().isEmpty());
    EXPECT_TRUE(Parameters()->text().isEmpty());
    EXPECT_TRUE(NotFoundRadio()->isChecked());
    EXPECT_EQ(StoredSections(), std::vector<std::string>{"settings"});
    // With the last profile deleted, the page guards its fields again as on a first start.
    EXPECT_EQ(MessageOf([&] { QTest::keyClicks(Identifier(), QStringLiteral("y")); }),
              L(kNoProfile));
    // Deleting with no profile leaves the file alone.
    remove->trigger();
    EXPECT_EQ(StoredSections(), std::vector<std::string>{"settings"});
}

TEST_F(ProfilesPageTest, ClearEmptiesTheTextsAndTheBatchRuleKnowsOnlyExactExtensions)
{
    WriteIni(kThreeProfiles);
    Open();
    // Home's program is a shell script: editable, and it takes no parameters.
    EXPECT_TRUE(Button("Button8")->isEnabled());
    EXPECT_FALSE(Parameters()->isEnabled());

    struct Case
    {
        const char* program;
        bool batch;
    };
    // The extension is compared with regard to case, so "run.CMD" is an ordinary program. It must
    // also end the file name: in "/opt/v1.sh/run" the ".sh" belongs to a folder and does not
    // count.
    const Case cases[] = {{"/opt/run.bat", true},   {"/opt/run.cmd", true},  {"run.sh", true},
                          {"/opt/RUN.BAT", false},  {"/opt/run.CMD", false}, {"/opt/run", false},
                          {"/opt/v1.sh/run", false}};
    for (const Case& c : cases) {
        // Each round starts from an ordinary program, because a batch file from the round before
        // would leave the parameters disabled and unable to take the typing on the next line.
        Retype(Program(), QStringLiteral("/opt/prog"));
        Retype(Parameters(), QStringLiteral("--flag"));
        // At once, as Browse puts it in: typed letter by letter, "/opt/v1.sh" would be a
        // batch file on the way and empty the parameters.
        Program()->setText(QString::fromLatin1(c.program));
        EXPECT_EQ(Button("Button8")->isEnabled(), c.batch) << c.program;
        EXPECT_EQ(Parameters()->isEnabled(), !c.batch) << c.program;
        EXPECT_EQ(Parameters()->text(), c.batch ? QString() : QStringLiteral("--flag"))
            << c.program;
    }

    // Read before the edits, so the comparison at the end covers both the typing and the clearing.
    const std::string before = Ini();
    Retype(Identifier(), QStringLiteral("somewhere"));
    // A batch file switches the parameters off. That they are enabled after Clear shows that
    // emptying the program applies the batch rule again.
    Retype(Program(), QStringLiteral("x.bat"));
    MenuAction("Clear profile")->trigger();
    EXPECT_TRUE(Identifier()->text().isEmpty());
    EXPECT_TRUE(Program()->text().isEmpty());
    EXPECT_TRUE(Parameters()->text().isEmpty());
    EXPECT_TRUE(Parameters()->isEnabled());
    EXPECT_FALSE(Button("Button8")->isEnabled());
    // Clear empties the three texts and nothing else: the radio button, the check box and the 3
    // days are still those of Home.
    EXPECT_TRUE(FoundRadio()->isChecked());
    EXPECT_TRUE(OnceEvery()->isChecked());
    EXPECT_EQ(Days()->value(), 3);
    // Clearing changes the editor alone; the file keeps the profile as it was.
    EXPECT_EQ(Ini(), before);
}

// Loading differs from editing here. A batch program typed or set by the user empties the
// parameters, while one that comes from the file keeps its stored parameters visible, so that
// looking at the profile does not lose them.
TEST_F(ProfilesPageTest, ABatchProgramShowsItsStoredParametersInTheDisabledEdit)
{
    WriteIni("[Batch]\nExecute=/opt/run.bat\nParameters=kept\n[Plain]\nHostName=x\n");
    Open();
    EXPECT_EQ(Parameters()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(Parameters()->isEnabled());
}

// The spin box holds 1 to 365, so a stored 0 is shown as 1 and a stored 9999 as 365. Since every
// switch saves, the corrected number reaches the file as soon as the user moves on, without any
// edit.
TEST_F(ProfilesPageTest, StoredDayCountIsBroughtIntoRangeAndSavedSo)
{
    WriteIni("[Zero]\nNumberOfDays=0\nOnceAday=1\n[Huge]\nNumberOfDays=9999\n");
    Open();
    EXPECT_EQ(Days()->value(), 1);
    ClickRow(1);
    EXPECT_EQ(Stored("Zero").NumberOfDays, 1);
    EXPECT_EQ(Days()->value(), 365);
    ClickRow(0);
    EXPECT_EQ(Stored("Huge").NumberOfDays, 365);
}

// A typed day count beyond the range is taken as typed and corrected when the box is left.
TEST_F(ProfilesPageTest, TypedDayCountBeyondTheRangeIsCorrectedOnLeavingTheBox)
{
    WriteIni("[Home]\nNumberOfDays=3\n");
    Open();
    struct Case
    {
        const char* typed;
        int corrected;
    };
    // The first three cases lie above or below the range and move to its nearer end; 200 lies
    // inside and stays. Being last, it is also the number expected in the record afterwards.
    for (const Case c : {Case{"9999", 365}, Case{"0", 1}, Case{"-3", 1}, Case{"200", 200}}) {
        Days()->setFocus();
        Days()->selectAll();
        QTest::keyClicks(Days(), QString::fromLatin1(c.typed));
        // The box must show the digits just as typed while it has the focus, although its value
        // will be corrected.
        EXPECT_EQ(Days()->cleanText(), QString::fromLatin1(c.typed)) << c.typed;
        // Moving the focus is what makes the box correct itself, so the value is checked only
        // after this.
        Program()->setFocus();
        EXPECT_EQ(Days()->value(), c.corrected) << c.typed;
        EXPECT_EQ(Days()->cleanText(), QString::number(c.corrected)) << c.typed;
    }
    // Copies the fields into the record without a switch of profile, so the number can be checked
    // in m_store.
    m_page->ScreenToProfile();
    EXPECT_EQ(m_store.Record().NumberOfDays, 200);
}

TEST_F(ProfilesPageTest, TestAvailabilityProbesTheTypedIdentifierUnderTheHourglass)
{
    WriteIni("[Home]\nHostName=stored-host\n");
    Open();
    QPushButton* test = Button("Button2");

    // An empty identifier is answered with a message of its own and not with the failure text of a
    // probe.
    Retype(Identifier(), QString());
    EXPECT_EQ(MessageOf([&] { QTest::mouseClick(test, Qt::LeftButton); }),
              QStringLiteral("Identifier field is empty!"));

    struct Case
    {
        std::string identifier;
        const char* message;
    };
    // A name with a label longer than DNS allows is refused before any query leaves.
    const Case cases[] = {{m_world.Tmp(), "Success: Identifier can be reached."},
                          {std::string(64, 'q'), "Failure: Identifier can NOT be reached."}};
    for (const Case& c : cases) {
        Retype(Identifier(), QString::fromStdString(c.identifier));
        bool hourglass = false;
        QString text;
        // The box is answered by hand here and not by MessageOf(), because the cursor must be
        // looked at while the box is still open. Capturing by reference works since the click
        // below returns only after the box has been closed.
        AnswerNextModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            text = box->text();
            hourglass = QApplication::overrideCursor() != nullptr
                        && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            box->accept();
        });
        QTest::mouseClick(test, Qt::LeftButton);
        EXPECT_EQ(text, QString::fromLatin1(c.message)) << c.identifier;
        EXPECT_TRUE(hourglass) << c.identifier;
        // The wait cursor must be gone after success and failure alike; one left behind would
        // cover the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.identifier;
    }
    // Testing an identifier saves nothing: the file still has the stored host after two others
    // have been typed and probed.
    EXPECT_EQ(Stored("Home").HostName, "stored-host");
}

// The probe waits on a silent server while a timer runs in the page's event loop. The timer notes
// the live window and the cursor, sets off the end of the server, and starts a scan that has to
// wait for the probe.
TEST_F(ProfilesPageTest, ASlowProbeKeepsTheWindowLiveAndAScanWaitsForIt)
{
    WriteIni("[Home]\nHostName=x\n");
    Open();
    // Held by pointer so that the stopping thread can destroy it in the middle of the test.
    auto server = std::make_unique<testsupport::HttpServer>();
    // The long last label keeps the resolver from sending the name anywhere: no DNS name can
    // hold it, so only the download reaches the server, which answers nothing.
    const std::string path = "/" + std::string(64, 's');
    server->Stall(path);
    Retype(Identifier(), QString::fromStdString(server->Url(path)));

    bool liveDuringProbe = false;
    bool hourglass = false;
    bool probeEndedBeforeScan = false;
    // Written by the stopping thread and read by the timer's handler on the main thread, hence
    // atomic.
    std::atomic<bool> serverStopping{false};
    std::thread stopper;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Nothing happens until the request has reached the server, which proves that the probe is
        // under way. The thread is asked about first, so that the server is not touched once it
        // may be on its way out.
        if (stopper.joinable() || server->RequestedPaths().empty())
            return;
        watcher.stop();
        // The probe is waiting on the server, and timers (so painting too) still run.
        liveDuringProbe = true;
        hourglass = QApplication::overrideCursor() != nullptr
                    && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The server goes away a little later, which ends the probe; a scan that starts
        // meanwhile must wait for that.
        stopper = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            serverStopping = true;
            server.reset();
        });
        // Has to return only when the probe has ended. The server stays for at least 300 ms, so a
        // call that came back at once would find the flag on the next line still false.
        m_page->ScanStarted();
        probeEndedBeforeScan = serverStopping;
        m_page->ScanFinished();
    });
    watcher.start();
    QString text;
    // Prepared before the click, which returns only after the probe has ended and its message has
    // been confirmed.
    AnswerMessage(&text);
    QTest::mouseClick(Button("Button2"), Qt::LeftButton);
    EXPECT_TRUE(liveDuringProbe);
    EXPECT_TRUE(hourglass);
    EXPECT_TRUE(probeEndedBeforeScan);
    EXPECT_EQ(text, QStringLiteral("Failure: Identifier can NOT be reached."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The thread exists only if the server was asked. Without the join, destroying a running
    // thread object would end the whole program, and the thread uses locals of this function.
    if (stopper.joinable())
        stopper.join();
}

TEST_F(ProfilesPageTest, TestExecuteStartsAProgramFoundOnlyInTheDefaultFolder)
{
    const std::string execDir = m_world.Root() / "exec dir";
    fs::create_directories(execDir);
    // The program leaves a marker in its working folder with the arguments it got.
    MakeExecutable(execDir + "/mark", "#!/bin/sh\nprintf '%s|' \"$@\" > started-here\n");
    WriteIni("[settings]\nDefaultExecDir=" + execDir
             + "\n[Run]\nExecute=mark\n"
               "Parameters=\"one arg\" two\n");
    Open();
    ASSERT_TRUE(Parameters()->isEnabled());
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(execDir + "/started-here"); }));
    // The shell creates the marker before it writes to it, so its existence is not enough and the
    // content is waited for separately.
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(execDir + "/started-here") == "one arg|two|"; }))
        << ReadWholeFile(execDir + "/started-here");

    Retype(Program(), QStringLiteral("missing"));
    EXPECT_EQ(MessageOf([&] { QTest::mouseClick(Button("Button3"), Qt::LeftButton); }),
              QStringLiteral("Batch file or program could not be found."));
}

TEST_F(ProfilesPageTest, EditBatchFileOpensTheScriptInTheDesktopsTextEditorWithoutRunningIt)
{
    // A desktop of its own whose text editor is a stand-in that writes down its arguments.
    const std::string root = m_world.Root().Path().string();
    // These variables point the desktop's lookups at the test's own folders, so the editor
    // installed on the machine cannot take part. They last until the end of the test.
    const testsupport::ScopedEnv dataHome("XDG_DATA_HOME", root + "/data");
    const testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", root + "/no-system-data");
    const testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", root + "/no-system-config");
    const std::string editor = root + "/stand-in editor";
    // The arguments go to a temporary file that is renamed when complete. Once "editor-args"
    // exists it has its full content, and a single read is enough. The angle brackets show where
    // each argument begins and ends.
    MakeExecutable(editor, "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > \"" + root
                               + "/editor-args.tmp\"\nmv \"" + root + "/editor-args.tmp\" \"" + root
                               + "/editor-args\"\n");
    fs::create_directories(root + "/data/applications");
    WriteWholeFile(root + "/data/applications/standin.desktop",
                   "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=\"" + editor
                       + "\" --new-window %f\n");
    WriteWholeFile(m_world.ConfigHome() + "/mimeapps.list",
                   "[Default Applications]\ntext/plain=standin.desktop\n");
    // The blank in the name would split it into two arguments if it were passed on without care.
    const std::string script = root + "/my script.sh";
    MakeExecutable(script, "#!/bin/sh\ntouch \"" + root + "/script-ran\"\n");

    WriteIni("[Edit]\nExecute=" + script + "\n");
    Open();
    ASSERT_TRUE(Button("Button8")->isEnabled());
    QTest::mouseClick(Button("Button8"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root + "/editor-args"); }));
    EXPECT_EQ(ReadWholeFile(root + "/editor-args"), "<--new-window><" + script + ">");
    // The script would have left its marker by now if anything had started it.
    QTest::qWait(200);
    EXPECT_FALSE(fs::exists(root + "/script-ran"));

    // A configured editor gets the name as one argument too.
    fs::remove(root + "/editor-args");
    // Set in the record after the page was opened, so the button has to look at the setting when
    // it is pressed. The expected arguments lack "--new-window", which shows that the desktop
    // entry is not used this time.
    m_store.Record().DefaultEditor = editor;
    QTest::mouseClick(Button("Button8"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root + "/editor-args"); }));
    EXPECT_EQ(ReadWholeFile(root + "/editor-args"), "<" + script + ">");

    Retype(Program(), QString::fromStdString(root + "/missing.sh"));
    EXPECT_EQ(MessageOf([&] { QTest::mouseClick(Button("Button8"), Qt::LeftButton); }),
              QStringLiteral("Batch file does not exists or is not configured yet."));
    Retype(Program(), QString::fromStdString(script));
    // The script exists again, so the message can only be about the editor that was configured and
    // cannot be found.
    m_store.Record().DefaultEditor = "Notepad.exe";
    EXPECT_EQ(MessageOf([&] { QTest::mouseClick(Button("Button8"), Qt::LeftButton); }),
              QStringLiteral("Error in configuration: Editor for batch files not found."));
    EXPECT_FALSE(fs::exists(root + "/script-ran"));
}

// The scan shows every profile it loads; afterwards the editor is back on the selected profile
// with the user's unsaved typing, and only the date the scan stamped comes from the file.
TEST_F(ProfilesPageTest, AScanWhileEditingLosesNothingAndItsStampSurvivesTheNextSwitch)
{
    const std::string marker = m_world.Root() / "launched";
    const std::string program = m_world.Root() / "launch";
    MakeExecutable(program, "#!/bin/sh\ntouch \"" + marker + "\"\n");
    // Home is found (its identifier is a folder) and launched by the scan.
    const std::string ini = "[Home]\nHostName=" + m_world.Tmp() + "\nExecute=" + program
                            + "\nOnceAday=1\nNumberOfDays=2\n"
                              "[Office]\nHostName=office-host\nExecute=o.bat\n";
    // On a store of its own the scan leaves the page's record alone, and the page must fetch the
    // new date from the file. On the page's store the scan loads every profile into the very
    // record being edited, which then has to be restored.
    for (const bool sameStore : {false, true}) {
        SCOPED_TRACE(sameStore ? "scan on the page's store" : "scan on a store of its own");
        fs::remove(marker);
        WriteIni(ini);
        Open();
        ASSERT_EQ(m_store.Record().LastRunDate, "");
        // Typed without clearing the field, so the result is read back from the edit below instead
        // of being assumed.
        QTest::keyClicks(Identifier(), QStringLiteral("-typed"));
        QTest::keyClick(Days(), Qt::Key_Up);
        // Not saved yet: the scan still launches the program named in the file, and the marker
        // awaited below proves it.
        Retype(Program(), QStringLiteral("edited.bat"));
        const QString typedIdentifier = Identifier()->text();

        lsc::Store scanStore;
        lsc::Store& store = sameStore ? m_store : scanStore;
        store.LoadSettings();
        QStringList shown;
        // Records what the field shows after each call, and so checks that the page really
        // displays the scanned profile.
        const lsc::ScanHooks hooks{[&](const lsc::TIniRec& rec) {
                                       m_page->ShowScannedProfile(rec);
                                       shown << Identifier()->text();
                                   },
                                   false};
        m_page->ScanStarted();
        lsc::RunScan(store, hooks);
        m_page->ScanFinished();

        // The scan shows the stored identifiers. The unsaved "-typed" does not appear in Home's.
        EXPECT_EQ(shown, (QStringList{QString::fromStdString(m_world.Tmp()),
                                      QStringLiteral("office-host")}));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(marker); }));
        const std::string stamp = Stored("Home").LastRunDate;
        EXPECT_FALSE(stamp.empty());
        EXPECT_EQ(List()->currentRow(), 0);
        EXPECT_EQ(m_store.Record().ProfileName, "Home");
        EXPECT_EQ(Identifier()->text(), typedIdentifier);
        EXPECT_EQ(Days()->value(), 3);
        EXPECT_EQ(Program()->text(), QStringLiteral("edited.bat"));
        EXPECT_TRUE(Button("Button8")->isEnabled());
        EXPECT_FALSE(Parameters()->isEnabled());

        // The switch writes Home from the editor. The page's record had an empty date before the
        // scan, so saving that old record would wipe out the new stamp.
        ClickRow(1);
        const lsc::TIniRec home = Stored("Home");
        EXPECT_EQ(QString::fromStdString(home.HostName), typedIdentifier);
        EXPECT_EQ(home.NumberOfDays, 3);
        EXPECT_EQ(home.Execute, "edited.bat");
        EXPECT_EQ(home.LastRunDate, stamp);
        EXPECT_EQ(Stored("Office").HostName, "office-host");
        // Closes this page before the next round writes a new file and opens another one on the
        // same store.
        m_window.reset();
    }
}

// The scan runs on the page's store and ends on Travel, while Office is selected. With no click in
// between, Delete has to remove the selected Office and not the profile the scan loaded last.
TEST_F(ProfilesPageTest, DeleteRightAfterAScanRemovesTheSelectedProfile)
{
    WriteIni(kThreeProfiles);
    Open();
    ClickRow(1);
    m_page->ScanStarted();
    lsc::RunScan(
        m_store,
        lsc::ScanHooks{[&](const lsc::TIniRec& rec) { m_page->ShowScannedProfile(rec); }, false});
    m_page->ScanFinished();
    EXPECT_EQ(Identifier()->text(), QStringLiteral("office-host"));
    MenuAction("Delete profile")->trigger();
    EXPECT_EQ(StoredSections(), (std::vector<std::string>{"settings", "Home", "Travel"}));
    EXPECT_EQ(ListedNames(), Names({"Home", "Travel"}));
}

TEST_F(ProfilesPageTest, ContextMenuShortcutsActOnlyWhileTheListHasTheFocus)
{
    WriteIni(kThreeProfiles);
    Open();
    QStringList captions;
    for (QAction* action : List()->actions())
        captions << action->text() + u'=' + action->shortcut().toString();
    // These are the list's own actions. Clearing has no shortcut, hence nothing after its equals
    // sign.
    EXPECT_EQ(captions, Names({"New profile=Ctrl+N", "Delete profile=Ctrl+D", "Clear profile="}));

    Identifier()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Identifier()->hasFocus(); }));
    // Sent to the widget that has the focus, as a real key press would be. In the identifier field
    // Ctrl+D must not delete a profile.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(List()->count(), 3);

    List()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return List()->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    // The same keys with the list focused delete the current profile, which is Home in the first
    // row.
    EXPECT_EQ(ListedNames(), Names({"Office", "Travel"}));
    AnswerNewProfile(QStringLiteral("Fourth"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ListedNames(), Names({"Office", "Travel", "Fourth"}));
}

TEST_F(ProfilesPageTest, BrowseOffersScriptsAndProgramsAndFillsTheProgram)
{
    const std::string scripts = m_world.Root() / "scripts";
    fs::create_directories(scripts);
    // The files are empty and get no execute permission, so the filter can only go by name: of the
    // four, "notes.txt" is the one it hides.
    for (const char* name : {"mount.sh", "tool", "notes.txt", "run.bat"})
        WriteWholeFile(scripts + "/" + name, "");
    WriteIni("[Home]\nExecute=/opt/prog\nParameters=-x\n");
    Open();

    QStringList visible;
    QStringList filters;
    AnswerNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->setDirectory(QString::fromStdString(scripts));
        // The names the dialog lists under its first filter.
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // Counts the rows below the view's root, which is the folder shown, and sorts them because
        // the order in the model does not matter here.
        const auto listed = [view] {
            QStringList names;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            names.sort();
            return names;
        };
        // The dialog reads the folder in the background, so the names arrive later. The result of
        // the wait is not checked; a missing name shows in the comparison after the dialog has
        // closed.
        WaitFor([&] { return listed().size() >= 3; }, 3000);
        visible = listed();
        // Typed into the name field and confirmed, as the user does.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(scripts + "/mount.sh"));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Button("Button7"), Qt::LeftButton);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.sh"))) << filters[0].toStdString();
    EXPECT_EQ(visible, Names({"mount.sh", "run.bat", "tool"}));
    EXPECT_EQ(Program()->text(), QString::fromStdString(scripts + "/mount.sh"));
    // The chosen script goes through the batch rule like a typed one and disables the parameters.
    EXPECT_FALSE(Parameters()->isEnabled());

    // A cancelled dialog must leave the program as it was and not empty it.
    AnswerNextModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    QTest::mouseClick(Button("Button7"), Qt::LeftButton);
    EXPECT_EQ(Program()->text(), QString::fromStdString(scripts + "/mount.sh"));
}

} // namespace
