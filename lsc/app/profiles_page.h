#pragma once

#include "lsc/core/ini_rec.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/store.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lsc {

class EditorGuard;

/// The profile editor, the first page of the main window: the list of profiles on the left
/// and the fields of the current profile of the store's record on the right.
class ProfilesPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProfilesPage(Store& store, QWidget* parent = nullptr);
    ~ProfilesPage() override;

    /// "New profile", "Delete profile" and "Clear profile" for the main menu's "Profiles"
    /// menu, without shortcuts (those belong to the list's own context menu).
    QList<QAction*> MenuActions() const;

    /// The page's part of the window's first show: fills the list from the section names held
    /// in memory and shows the first profile.
    void FormShow();
    /// The page's part of closing the window: saves the editor into the current profile.
    /// Returns false when no profile is current, so nothing was saved and the settings must not
    /// be applied either. Throws `ini::WriteError`.
    bool FormClose();

    void ProfileToScreen();
    void ScreenToProfile();

    /// A scan is about to run: remembers what the editor shows and locks it against edits.
    void ScanStarted();
    /// The scan loaded `profile`: shows it, as the scan shows every profile it loads.
    void ShowScannedProfile(const ProfileHalf& profile);
    /// The scan has ended: the editor returns to the profile selected in the list as it was
    /// before the scan, unsaved edits included, with that profile's date as the file now has it.
    void ScanFinished();

private:
    // Everything the editor shows, so that a scan can put it back as it was.
    struct EditorState
    {
        QString identifier;
        QString program;
        QString parameters;
        QString dayCount;
        bool found = false;
        bool onceEvery = false;
        bool editBatchEnabled = false;
        bool parametersEnabled = false;
        int identifierCursor = 0;
        int programCursor = 0;
        int parametersCursor = 0;
    };

    void CreateControls();
    void CreateLayout();
    void CreateActions();
    void InstallGuard();

    void ShowProfile(const ProfileHalf& profile);
    EditorState CaptureEditor() const;
    void RestoreEditor(const EditorState& state);

    void FillProfileList();
    void SwitchProfile();
    void AddProfile(const std::string& name);
    void ClearProfile();
    /// Selects a row from code, which is no selection of the user's.
    void SelectRow(int row);

    void ListBox1Click();
    void Newprofile1Click();
    void Deleteprofile1Click();
    void Clearprofile2Click();
    void Button2Click();
    void Button3Click();
    void Button8Click();
    void Button7Click();
    void LabeledEdit1Change();

    /// ProbeIdentifier on a thread of its own while the window keeps painting; user input
    /// waits until the answer is there. False also when the page went away meanwhile.
    bool ProbeWhilePainting(const std::string& identifier);

    void ShowMessage(const QString& text);
    /// Runs a user action; a refused write ends it and is shown like the application's default
    /// error handler would.
    void RunAction(const std::function<void()>& action);

    Store& m_store;

    QListWidget* m_list = nullptr;
    QLabel* m_noProfiles = nullptr;
    QRadioButton* m_found = nullptr;
    QLineEdit* m_identifier = nullptr;
    QPushButton* m_testAvailability = nullptr;
    QRadioButton* m_notFound = nullptr;
    QCheckBox* m_onceEvery = nullptr;
    QSpinBox* m_dayCount = nullptr;
    QLineEdit* m_program = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_parameters = nullptr;
    QPushButton* m_editBatch = nullptr;
    QPushButton* m_testExecute = nullptr;

    QList<QAction*> m_menuActions;
    std::unique_ptr<EditorGuard> m_guard;

    /// The list row of the current profile, -1 when there is none.
    int m_currentRow = -1;
    int m_scanDepth = 0;
    /// The probe of "Test availability" while it runs.
    std::future<bool> m_probe;
    EditorState m_beforeScan;
    ProfileHalf m_profileBeforeScan;
};

} // namespace lsc
