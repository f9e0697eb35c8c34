#include "lsc/app/settings_page.h"

namespace lsc {

SettingsPage::SettingsPage(Store& store, QWidget* parent) : QWidget(parent), m_store(store) {}

void SettingsPage::SettingsToScreen() {}
void SettingsPage::ScreenToSettings() {}
void SettingsPage::ApplySettings()
{
    m_store.SaveSettings();
    emit SettingsApplied();
}
void SettingsPage::ReloadSettings()
{
    m_store.LoadSettings();
    SettingsToScreen();
}

} // namespace lsc
