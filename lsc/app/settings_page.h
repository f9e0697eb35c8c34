#pragma once

#include "lsc/core/store.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lsc {

class CorrectingSpinBox;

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

private slots:
    void Button1Click();
    void Button9Click();
    void Button10Click();

private:
    Store& m_store;
    QCheckBox* m_loadWithWindows;
    QCheckBox* m_stayInMemory;
    CorrectingSpinBox* m_repeatMinutes;
    QCheckBox* m_hideBatch;
    QCheckBox* m_showIcon;
    QLineEdit* m_defaultEditor;
    QLineEdit* m_defaultExecDir;
    QPushButton* Button1;
    QPushButton* Button9;
    QPushButton* Button10;
};

} // namespace lsc
