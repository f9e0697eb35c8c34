#include "lsc/app/profiles_page.h"

namespace lsc {

ProfilesPage::ProfilesPage(Store& store, QWidget* parent) : QWidget(parent), m_store(store)
{
}

QList<QAction*> ProfilesPage::MenuActions() const
{
    return {};
}
void ProfilesPage::FormShow()
{
}
bool ProfilesPage::FormClose()
{
    return !m_store.Record().ProfileName.empty();
}
void ProfilesPage::ProfileToScreen()
{
}
void ProfilesPage::ScreenToProfile()
{
}
void ProfilesPage::ScanStarted()
{
}
void ProfilesPage::ShowScannedProfile(const TIniRec&)
{
}
void ProfilesPage::ScanFinished()
{
}

} // namespace lsc
