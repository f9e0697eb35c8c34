#pragma once

class QWidget;

namespace lsc {

/// "Online help and tips for usage": the manual.
void OpenOnlineHelp();
/// The About page's link: the product's home page.
void OpenHomePage();
/// "Check for updates": starts freshen from the folder of this program, without arguments and
/// without waiting.
void StartUpdateWizard(QWidget* owner);

} // namespace lsc
