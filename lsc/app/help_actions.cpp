#include "lsc/app/help_actions.h"

namespace lsc {

void OpenOnlineHelp() {}
void OpenHomePage() {}
void StartUpdateWizard(QWidget*) {}

} // namespace lsc
