#pragma once

#include "freshen/core/transfers.h"
#include "freshen/core/wizard_page.h"

#include <functional>
#include <string>

namespace freshen {

/// What the window gives the step machine while a step runs.
struct WizardHooks
{
    /// The page has changed: the window shows it and handles its pending events, so it
    /// repaints and a click on Cancel is seen while a step runs.
    std::function<void()> pageChanged;
    /// The transfers' progress, the folder dialog and the events during a transfer.
    TransferHooks transfers;
};

/// What the driver leaves the window to do once the steps have stopped.
enum class WizardAfter
{
    /// Wait for the next click, showing the page.
    Wait,
    /// Close the window; the program then ends with ExitCode().
    Close,
    /// End the program at once with ExitCode().
    End,
};

/// The step machine as the wizard's window sees it: the page to show, and the answers to the
/// window's buttons and links. The window's module holds only this interface; the machine
/// behind it is the program's own, so one process holds one copy of the wizard's state and of
/// the transfer library, whichever side makes the call.
class WizardControl
{
public:
    virtual const WizardPage& Page() const = 0;
    virtual void SetHooks(WizardHooks hooks) = 0;

    /// Button2Click, "Next >" and later "Finish": the driver.
    virtual WizardAfter AdvanceWizard() = 0;
    /// Button3Click, and Escape or the window manager's close: Cancelled is set. True when the
    /// window closes now; false while a step runs, whose end then closes it.
    virtual bool Cancel() = 0;
    /// Button1Click, "Web site": the address to open, empty when there is none to open.
    virtual std::string WebSiteToOpen() const = 0;
    /// A close that is not a cancel ("Web site"): true when the window closes now, as Cancel.
    virtual bool RequestClose() = 0;
    /// JvLinkLabel2LinkClick: what a click on the link showing `linkText` opens; empty when
    /// the link may not be opened.
    virtual std::string LinkTarget(const std::string& linkText) const = 0;
    /// The message of an error that stopped a step, once: the window shows it in a box.
    virtual std::string TakeStepError() = 0;
    /// The process exit code.
    virtual int ExitCode() const = 0;

protected:
    ~WizardControl() = default;
};

} // namespace freshen

namespace freshen {

/// The name under which the program looks up the window module's one entry.
inline constexpr const char* kWindowEntryName = "FreshenRunWindow";

/// The window module's entry: runs the application and the wizard's window over `control`
/// until the window closes, and returns the exit code. `argv` must stay valid for as long as
/// the call runs, as the application keeps it.
using WindowEntry = int (*)(int argc, char** argv, WizardControl* control);

} // namespace freshen
