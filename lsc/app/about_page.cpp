#include "lsc/app/about_page.h"

namespace lsc {

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {}

void AboutPage::ShowVersion(const QString&) {}

} // namespace lsc
