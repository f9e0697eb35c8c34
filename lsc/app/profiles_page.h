#pragma once

#include "lsc/core/ini_rec.h"
#include "lsc/core/store.h"

#include <QList>
#include <QWidget>

class QAction;

namespace lsc {

/// The profile editor, the first page of the main window: the list of profiles on the left
/// and the fields of the current profile of the store's record on the right.
class ProfilesPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProfilesPage(Store& store, QWidget* parent = nullptr);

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
    void ShowScannedProfile(const TIniRec& profile);
    /// The scan has ended: the editor returns to the profile selected in the list as it was
    /// before the scan, unsaved edits included, with that profile's date as the file now has it.
    void ScanFinished();

private:
    Store& m_store;
};

} // namespace lsc
