#pragma once

#include <QString>

class QWidget;

namespace lsc {

/// "Online help and tips for usage": the manual.
void OpenOnlineHelp();
/// The About page's link: the product's home page.
void OpenHomePage();
/// "Check for updates": starts freshen from the folder of this program, without arguments and
/// without waiting.
void StartUpdateWizard(QWidget* owner);

/// The product's home page on the maker's web site; when the build names no real site (a host
/// under a reserved test domain such as ".example"), the installed README instead.
QString HomePageAddress();
/// The online manual on the maker's web site; without a real site, the installed HTML manual.
QString ManualAddress();

} // namespace lsc
