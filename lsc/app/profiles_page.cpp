#include "lsc/app/profiles_page.h"

#include "common/ini/write_error.h"
#include "common/platform/launch.h"
#include "common/platform/text_editor.h"
#include "common/ui/error_box.h"
#include "common/ui/shell_helpers.h"
#include "lsc/app/correcting_spin_box.h"
#include "lsc/app/editor_guard.h"
#include "lsc/core/new_profile.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/probes.h"
#include "lsc/core/product_names.h"
#include "lsc/core/program_rule.h"
#include "lsc/core/store_keys.h"
#include "lsc/core/system_words.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

namespace lsc {

namespace {

constexpr int kMinimumDays = 1;
constexpr int kMaximumDays = 365;
constexpr int kMaximumNameLength = 255;

const char* const kIdentifierHint =
    "Host, user, computer, share, directory, file, URL, ip address or wifi:NAME.";
const char* const kProgramHint = "Host, URL, computer, share, directory, file or ip address.";
const char* const kNoProfile = "No profile defined, create a profile first.";
const char* const kNoProfilesYet = "No profiles yet: Profiles > New profile creates one.";
const char* const kIdentifierEmpty = "Identifier field is empty!";
const char* const kReachable = "Success: Identifier can be reached.";
const char* const kNotReachable = "Failure: Identifier can NOT be reached.";
const char* const kProgramNotFound = "Batch file or program could not be found.";
const char* const kBatchFileMissing = "Batch file does not exists or is not configured yet.";
const char* const kEditorMissing = "Error in configuration: Editor for batch files not found.";
const char* const kNoTextEditor =
    "No text editor found: choose a default application for plain text files, or set VISUAL or "
    "EDITOR.";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

void SetText(QLineEdit* edit, const QString& text)
{
    // Setting an equal text again would run the change handlers for nothing.
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

ProfilesPage::ProfilesPage(Store& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    CreateControls();
    CreateLayout();
    CreateActions();
    InstallGuard();
}

ProfilesPage::~ProfilesPage() = default;

void ProfilesPage::CreateControls()
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->setAccessibleName(QStringLiteral("Profiles"));

    // Shown inside the empty list, so that a first start says how to begin.
    m_noProfiles = new QLabel(QString::fromLatin1(kNoProfilesYet), m_list->viewport());
    m_noProfiles->setObjectName(QStringLiteral("noProfilesLabel"));
    m_noProfiles->setWordWrap(true);
    m_noProfiles->setAlignment(Qt::AlignCenter);
    m_noProfiles->setForegroundRole(QPalette::PlaceholderText);
    m_noProfiles->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* emptyListLayout = new QVBoxLayout(m_list->viewport());
    emptyListLayout->addWidget(m_noProfiles);

    m_found = new QRadioButton(QStringLiteral("Execute when the identifier can be found."), this);
    m_found->setObjectName(QStringLiteral("foundRadioButton"));
    m_found->setChecked(true);

    m_identifier = new QLineEdit(this);
    m_identifier->setObjectName(QStringLiteral("LabeledEdit2"));
    m_identifier->setToolTip(QString::fromLatin1(kIdentifierHint));

    m_testAvailability = new QPushButton(QStringLiteral("Test availability"), this);
    m_testAvailability->setObjectName(QStringLiteral("Button2"));

    m_notFound =
        new QRadioButton(QStringLiteral("Execute when the identifier can NOT be found."), this);
    m_notFound->setObjectName(QStringLiteral("notFoundRadioButton"));

    m_onceEvery = new QCheckBox(QStringLiteral("Run only once every:"), this);
    m_onceEvery->setObjectName(QStringLiteral("onceEveryCheckBox"));

    m_dayCount = new CorrectingSpinBox(this);
    m_dayCount->setObjectName(QStringLiteral("dayCountSpinBox"));
    m_dayCount->setRange(kMinimumDays, kMaximumDays);
    m_dayCount->setValue(kMinimumDays);
    m_dayCount->setAccessibleName(QStringLiteral("Number of days"));

    m_program = new QLineEdit(this);
    m_program->setObjectName(QStringLiteral("LabeledEdit1"));
    m_program->setToolTip(QString::fromLatin1(kProgramHint));

    m_browse = new QPushButton(QStringLiteral("Browse ..."), this);
    m_browse->setObjectName(QStringLiteral("Button7"));

    m_parameters = new QLineEdit(this);
    m_parameters->setObjectName(QStringLiteral("parametersLineEdit"));
    m_parameters->setToolTip(QString::fromLatin1(kProgramHint));
    m_parameters->setEnabled(false);

    m_editBatch = new QPushButton(QStringLiteral("Edit batch file"), this);
    m_editBatch->setObjectName(QStringLiteral("Button8"));
    m_editBatch->setEnabled(false);

    m_testExecute = new QPushButton(QStringLiteral("Test execute"), this);
    m_testExecute->setObjectName(QStringLiteral("Button3"));

    setTabOrder(m_found, m_identifier);
    setTabOrder(m_identifier, m_testAvailability);
    setTabOrder(m_testAvailability, m_notFound);
    setTabOrder(m_notFound, m_onceEvery);
    setTabOrder(m_onceEvery, m_dayCount);
    setTabOrder(m_dayCount, m_program);
    setTabOrder(m_program, m_browse);
    setTabOrder(m_browse, m_parameters);
    setTabOrder(m_parameters, m_editBatch);
    setTabOrder(m_editBatch, m_testExecute);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // A click can take the selection off the only item of a single-selection list (with Ctrl,
    // say); the list always shows which profile is current, so the selection comes back.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_list->selectedItems().isEmpty() && m_currentRow >= 0)
            SelectRow(m_currentRow);
    });
    connect(m_program, &QLineEdit::textChanged, this, [this] { LabeledEdit1Change(); });
    connect(m_testAvailability, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(m_testExecute, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(m_editBatch, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { Button7Click(); });
}

void ProfilesPage::CreateLayout()
{
    // The list keeps its width beside the editor and grows with the window's height only.
    auto* listPanel = new QWidget(this);
    listPanel->setObjectName(QStringLiteral("listPanelWidget"));
    listPanel->setMinimumWidth(150);
    listPanel->setMaximumWidth(168);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(8, 8, 7, 8);
    listLayout->addWidget(m_list);

    auto* editorPanel = new QWidget(this);
    editorPanel->setObjectName(QStringLiteral("editorPanelWidget"));
    editorPanel->setMinimumWidth(300);
    auto* grid = new QGridLayout(editorPanel);
    grid->setContentsMargins(16, 8, 8, 8);
    grid->setColumnStretch(0, 1);

    const auto labelFor = [this](const char* caption, QWidget* buddy) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(buddy);
        return label;
    };

    // The edits stretch with the window; their buttons stay at the right edge.
    grid->addWidget(labelFor("Lanscout (host, share, user, url):", m_identifier), 0, 0, 1, 2);
    grid->addWidget(m_identifier, 1, 0);
    grid->addWidget(m_testAvailability, 1, 1);
    grid->addWidget(m_found, 2, 0, 1, 2);
    grid->addWidget(m_notFound, 3, 0, 1, 2);

    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(m_onceEvery);
    daysRow->addWidget(m_dayCount);
    daysRow->addWidget(labelFor("days.", m_dayCount));
    daysRow->addStretch(1);
    grid->addLayout(daysRow, 4, 0, 1, 2);
    grid->setRowMinimumHeight(5, 12);

    grid->addWidget(labelFor("Program or batch file to execute:", m_program), 6, 0, 1, 2);
    grid->addWidget(m_program, 7, 0);
    grid->addWidget(m_browse, 7, 1);
    grid->addWidget(labelFor("Parameters for program:", m_parameters), 8, 0, 1, 2);
    grid->addWidget(m_parameters, 9, 0);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_editBatch);
    buttonRow->addWidget(m_testExecute);
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 10, 0, 1, 2);
    grid->setRowStretch(11, 1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(listPanel);
    page->addWidget(editorPanel, 1);
}

void ProfilesPage::CreateActions()
{
    struct Command
    {
        const char* caption;
        const char* menuName;
        const char* contextName;
        QKeySequence shortcut;
        void (ProfilesPage::*handler)();
    };
    const Command commands[] = {
        {"New profile", "Newprofile1", "newProfileContextAction",
         QKeySequence(Qt::CTRL | Qt::Key_N), &ProfilesPage::Newprofile1Click},
        {"Delete profile", "Deleteprofile1", "deleteProfileContextAction",
         QKeySequence(Qt::CTRL | Qt::Key_D), &ProfilesPage::Deleteprofile1Click},
        {"Clear profile", "Clearprofile2", "clearProfileContextAction", QKeySequence(),
         &ProfilesPage::Clearprofile2Click},
    };
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const Command& command : commands) {
        auto* menuAction = new QAction(QString::fromLatin1(command.caption), this);
        menuAction->setObjectName(QString::fromLatin1(command.menuName));
        connect(menuAction, &QAction::triggered, this, command.handler);
        m_menuActions << menuAction;

        // The context menu's shortcuts act only while the list has the keyboard focus.
        auto* contextAction = new QAction(QString::fromLatin1(command.caption), m_list);
        contextAction->setObjectName(QString::fromLatin1(command.contextName));
        contextAction->setShortcut(command.shortcut);
        contextAction->setShortcutContext(Qt::WidgetShortcut);
        connect(contextAction, &QAction::triggered, this, command.handler);
        m_list->addAction(contextAction);
    }
}

void ProfilesPage::InstallGuard()
{
    m_guard = std::make_unique<EditorGuard>(
        EditorGuard::Hooks{[this] { return !m_store.Profile().ProfileName.empty(); },
                           [this] { return m_scanDepth > 0; },
                           [this] { ShowMessage(QString::fromLatin1(kNoProfile)); }},
        m_list);
    // The spin box's own edit takes the typing and the clicks into the number.
    for (QObject* control : std::initializer_list<QObject*>{
             m_found, m_notFound, m_identifier, m_testAvailability, m_onceEvery, m_dayCount,
             m_dayCount->findChild<QLineEdit*>(), m_program, m_browse, m_parameters, m_testExecute})
        m_guard->Guard(control);
    // Only the scan's lock applies to these two.
    for (QObject* control :
         std::initializer_list<QObject*>{m_editBatch, m_list, m_list->viewport()})
        m_guard->Lock(control);
}

QList<QAction*> ProfilesPage::MenuActions() const
{
    return m_menuActions;
}

void ProfilesPage::FormShow()
{
    FillProfileList();
    ProfileToScreen();
}

bool ProfilesPage::FormClose()
{
    if (m_store.Profile().ProfileName.empty())
        return false;
    ScreenToProfile();
    m_store.SaveProfile(m_store.Profile().ProfileName);
    return true;
}

void ProfilesPage::ProfileToScreen()
{
    ShowProfile(m_store.Profile());
}

void ProfilesPage::ShowProfile(const ProfileHalf& profile)
{
    SetText(m_identifier, Q(profile.HostName));
    (profile.DoIfFound ? m_found : m_notFound)->setChecked(true);
    m_onceEvery->setChecked(profile.OnceAday);
    const int days = std::clamp(profile.NumberOfDays, kMinimumDays, kMaximumDays);
    if (m_dayCount->value() != days || m_dayCount->cleanText() != QString::number(days))
        m_dayCount->setValue(days);
    // The program comes before the parameters: its change rule may empty them, and a batch
    // program whose record holds parameters still shows them, in the disabled edit.
    SetText(m_program, Q(profile.Execute));
    SetText(m_parameters, Q(profile.Parameters));
}

void ProfilesPage::ScreenToProfile()
{
    ProfileHalf& rec = m_store.Profile();
    rec.HostName = S(m_identifier->text());
    rec.DoIfFound = m_found->isChecked();
    rec.OnceAday = m_onceEvery->isChecked();
    // A number being typed counts as typed; what is no number counts as the minimum.
    bool isNumber = false;
    const int days = m_dayCount->cleanText().toInt(&isNumber);
    rec.NumberOfDays = isNumber ? days : kMinimumDays;
    rec.Execute = S(m_program->text());
    rec.Parameters = S(m_parameters->text());
}

void ProfilesPage::ScanStarted()
{
    // The scan probes too: a probe of "Test availability" still running ends first.
    if (m_probe.valid())
        m_probe.wait();
    if (m_scanDepth++ > 0)
        return;
    m_beforeScan = CaptureEditor();
    m_profileBeforeScan = m_store.Profile();
    for (QAction* action : m_menuActions)
        action->setEnabled(false);
    for (QAction* action : m_list->actions())
        action->setEnabled(false);
}

void ProfilesPage::ShowScannedProfile(const ProfileHalf& profile)
{
    ShowProfile(profile);
}

void ProfilesPage::ScanFinished()
{
    if (m_scanDepth == 0 || --m_scanDepth > 0)
        return;
    // The record goes back to the profile selected in the list, so no later save, switch or
    // delete acts on the profile the scan loaded last. Only the date is taken from the file:
    // the scan may have stamped it, and writing the old date back would run it again.
    ProfileHalf& rec = m_store.Profile();
    std::string lastRunDate = m_profileBeforeScan.LastRunDate;
    if (!m_profileBeforeScan.ProfileName.empty()) {
        m_store.LoadProfile(m_profileBeforeScan.ProfileName);
        lastRunDate = rec.LastRunDate;
    }
    rec = m_profileBeforeScan;
    rec.LastRunDate = lastRunDate;
    RestoreEditor(m_beforeScan);
    for (QAction* action : m_menuActions)
        action->setEnabled(true);
    for (QAction* action : m_list->actions())
        action->setEnabled(true);
}

ProfilesPage::EditorState ProfilesPage::CaptureEditor() const
{
    EditorState state;
    state.identifier = m_identifier->text();
    state.program = m_program->text();
    state.parameters = m_parameters->text();
    state.dayCount = m_dayCount->cleanText();
    state.found = m_found->isChecked();
    state.onceEvery = m_onceEvery->isChecked();
    state.editBatchEnabled = m_editBatch->isEnabled();
    state.parametersEnabled = m_parameters->isEnabled();
    state.identifierCursor = m_identifier->cursorPosition();
    state.programCursor = m_program->cursorPosition();
    state.parametersCursor = m_parameters->cursorPosition();
    return state;
}

void ProfilesPage::RestoreEditor(const EditorState& state)
{
    SetText(m_identifier, state.identifier);
    (state.found ? m_found : m_notFound)->setChecked(true);
    m_onceEvery->setChecked(state.onceEvery);
    // Through the spin box's edit, so a number still being typed comes back as it was.
    if (m_dayCount->cleanText() != state.dayCount)
        m_dayCount->findChild<QLineEdit*>()->setText(state.dayCount);
    SetText(m_program, state.program);
    SetText(m_parameters, state.parameters);
    // The change rule has run for the scanned programs; the controls get back the state they
    // had, which before the first change of the program text is the initial one.
    m_editBatch->setEnabled(state.editBatchEnabled);
    m_parameters->setEnabled(state.parametersEnabled);
    m_identifier->setCursorPosition(state.identifierCursor);
    m_program->setCursorPosition(state.programCursor);
    m_parameters->setCursorPosition(state.parametersCursor);
}

void ProfilesPage::FillProfileList()
{
    {
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        for (const std::string& name : m_store.SectionNames()) {
            if (name != kSettingsSection)
                m_list->addItem(Q(name));
        }
    }
    m_currentRow = -1;
    m_noProfiles->setVisible(m_list->count() == 0);
    if (m_list->count() == 0) {
        // The editor keeps what it shows; only the current profile is gone.
        m_store.Profile().ProfileName.clear();
        return;
    }
    m_store.LoadProfile(S(m_list->item(0)->text()));
    SelectRow(0);
    ProfileToScreen();
}

void ProfilesPage::SwitchProfile()
{
    ScreenToProfile();
    ProfileHalf& rec = m_store.Profile();
    m_store.SaveProfile(rec.ProfileName);
    rec.ProfileName = S(m_list->currentItem()->text());
    m_store.LoadProfile(rec.ProfileName);
    m_currentRow = m_list->currentRow();
    ProfileToScreen();
}

void ProfilesPage::AddProfile(const std::string& name)
{
    m_store.Profile() = NewProfile(name);
    {
        const QSignalBlocker blocker(m_list);
        m_list->addItem(Q(name));
    }
    m_noProfiles->hide();
    SelectRow(m_list->count() - 1);
    ProfileToScreen();
}

void ProfilesPage::ClearProfile()
{
    m_identifier->clear();
    m_program->clear();
    m_parameters->clear();
}

void ProfilesPage::SelectRow(int row)
{
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentRow(row);
    m_currentRow = row;
}

void ProfilesPage::ListBox1Click()
{
    const int selected = m_list->currentRow();
    if (selected < 0 || selected == m_currentRow)
        return;
    RunAction([this] { SwitchProfile(); });
    // A refused save leaves the profile that was current in the editor; the list shows it
    // again, so that the next save goes where the user sees it going.
    if (m_list->currentRow() != m_currentRow)
        SelectRow(m_currentRow);
}

void ProfilesPage::Newprofile1Click()
{
    RunAction([this] {
        const ProfileHalf& rec = m_store.Profile();
        // Saved before the question, so also when the user cancels it.
        if (!rec.ProfileName.empty()) {
            ScreenToProfile();
            m_store.SaveProfile(rec.ProfileName);
        }

        QInputDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("New profile"));
        dialog.setLabelText(QStringLiteral("Please type the name of the new profile"));
        dialog.setTextValue(QString());
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setMaxLength(kMaximumNameLength);
        const std::string name = dialog.exec() == QDialog::Accepted ? S(dialog.textValue()) : "";

        const NewProfileVerdict verdict = JudgeNewProfileName(m_store, name);
        if (verdict == NewProfileVerdict::Add)
            AddProfile(name);
        else if (verdict != NewProfileVerdict::Ignore)
            ShowMessage(Q(NewProfileMessage(verdict)));
    });
}

void ProfilesPage::Deleteprofile1Click()
{
    RunAction([this] {
        ClearProfile();
        m_store.EraseProfile(m_store.Profile().ProfileName);
        m_store.ListSections();
        FillProfileList();
    });
}

void ProfilesPage::Clearprofile2Click()
{
    ClearProfile();
}

void ProfilesPage::Button2Click()
{
    const std::string identifier = S(m_identifier->text());
    if (identifier.empty()) {
        ShowMessage(QString::fromLatin1(kIdentifierEmpty));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<ProfilesPage> self(this);
    const bool found = ProbeWhilePainting(identifier);
    // The window may have been closed and destroyed while the probe ran.
    if (self)
        ShowMessage(QString::fromLatin1(found ? kReachable : kNotReachable));
    QApplication::restoreOverrideCursor();
}

bool ProfilesPage::ProbeWhilePainting(const std::string& identifier)
{
    using namespace std::chrono_literals;
    // A probe can take long (a web address that answers slowly), so it runs beside the window,
    // which keeps painting. Clicks and keys wait in the queue until the answer is there, as
    // they would while the window is busy; a scan that a timer starts meanwhile waits for the
    // probe first (ScanStarted), so the two never share the probe's scratch file.
    m_probe = std::async(std::launch::async, [identifier] { return ProbeIdentifier(identifier); });
    const QPointer<ProfilesPage> self(this);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, self] {
        if (!self || self->m_probe.wait_for(0s) == std::future_status::ready)
            loop.quit();
    });
    poll.start();
    // An application that is quitting ends every event loop at once; the probe is then
    // waited for here. A page destroyed meanwhile has waited for it itself.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return self && m_probe.get();
}

void ProfilesPage::Button3Click()
{
    const std::string program = S(m_program->text());
    const std::string execDir = m_store.Settings().DefaultExecDir;
    if (!TestExecuteFindsProgram(program, execDir)) {
        ShowMessage(QString::fromLatin1(kProgramNotFound));
        return;
    }
    // The name as typed, resolved in the default folder as the scan would start it; a start
    // that fails is not reported, as with the scan.
    platform::ShellOpen(program, S(m_parameters->text()), execDir, platform::ShowMode::Normal);
}

void ProfilesPage::Button8Click()
{
    const std::string program = S(m_program->text());
    if (!FileExists(program)) {
        ShowMessage(QString::fromLatin1(kBatchFileMissing));
        return;
    }
    const std::string editor = m_store.Settings().DefaultEditor;
    if (!EditorIsUsable(editor)) {
        ShowMessage(QString::fromLatin1(kEditorMissing));
        return;
    }
    if (editor != kDesktopTextEditor) {
        platform::OpenWithEditor(editor, program);
        return;
    }
    // The desktop's opener might run a script instead of opening it, so the text editor is
    // looked up and started by us. A start that fails goes unreported, as with every start
    // here; finding no editor at all is worth telling.
    if (!platform::OpenInTextEditor(program))
        ShowMessage(QString::fromLatin1(kNoTextEditor));
}

void ProfilesPage::Button7Click()
{
    const QString chosen =
        ui::BrowseForFile(this, QString(), QString::fromUtf8(Words().programFilter));
    if (!chosen.isEmpty())
        m_program->setText(chosen);
}

void ProfilesPage::LabeledEdit1Change()
{
    const bool batch = IsBatchProgram(S(m_program->text()));
    m_editBatch->setEnabled(batch);
    if (batch)
        m_parameters->clear();
    m_parameters->setEnabled(!batch);
}

void ProfilesPage::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ProfilesPage::RunAction(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ini::WriteError& error) {
        ui::ShowErrorBox(this, QString::fromLatin1(kApplicationTitle),
                         QString::fromStdString(error.what()));
    }
}

} // namespace lsc
