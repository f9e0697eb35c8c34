#pragma once

#include "lsc/core/store.h"

#include <QWidget>

namespace lsc {

/// The settings page: the settings half of the store's record, applied by "Done".
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(Store& store, QWidget* parent = nullptr);

    void SettingsToScreen();
    void ScreenToSettings();
    /// ScreenToSettings, SaveSettings and SyncStartupEntry, then `SettingsApplied`, whose
    /// handler updates the tray icon. A refused write throws (`ini::WriteError`) and skips the
    /// remaining steps.
    void ApplySettings();
    /// "Settings" and "About" in the menus: the stored settings replace the page's edits.
    void ReloadSettings();

signals:
    /// The settings were written; connected directly, so the tray follows within the call.
    void SettingsApplied();
    /// "Done" applied the settings: the window goes back to the profiles page.
    void DonePressed();

private:
    Store& m_store;
};

} // namespace lsc
