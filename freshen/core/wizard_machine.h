#pragma once

#include "freshen/core/ini_rec.h"
#include "freshen/core/transfers.h"
#include "freshen/core/wizard_control.h"
#include "freshen/core/wizard_page.h"

#include <memory>
#include <string>
#include <vector>

namespace freshen {

class PrivateTempFolder;

/// Exit code of a run that found a newer version, or was started without -s, when there is no
/// display to show the window on.
inline constexpr int kNoDisplayExitCode = 3;
/// Exit code of a run whose step failed with an error while there is no display to show it.
inline constexpr int kStepErrorExitCode = 4;

struct WizardStart
{
    /// The command-line parameters after the program's name.
    std::vector<std::string> parameters;
    /// The program's own full path: its INI file, its folder and its default version.
    std::string programPath;
    /// There is no display: the window is never shown, what it would show goes to stderr.
    bool headless = false;
    /// Bounds on the transfers; tests shorten them.
    TransferLimits limits;
    /// The addresses that tell a missing PAD file from a missing connection.
    std::vector<std::string> probeUrls = ProbeUrls();
};

/// The update wizard's step machine: the step number WizardStep with one operation per step,
/// the driver AdvanceWizard that "Next >" runs, silent mode and its exit codes, and the
/// decision of what the window shows (Page). It never touches a widget: a silent run that
/// finds nothing to show runs without one, and a window, once wanted, renders Page and passes
/// its clicks back.
class WizardMachine final : public WizardControl
{
public:
    explicit WizardMachine(WizardStart start);
    ~WizardMachine();
    WizardMachine(const WizardMachine&) = delete;
    WizardMachine& operator=(const WizardMachine&) = delete;

    /// Takes the temporary folder and runs the driver: the configuration, then the steps up to
    /// the first page that waits (or, in silent mode, up to the end of the check).
    void FormCreate();

    /// True once the window is to be shown: a visible run, a silent run that found a newer
    /// version, or a step that failed with an error in a silent run.
    bool WindowWanted() const { return m_windowWanted; }
    /// True once a step has ended the program; ExitCode() is then its exit code.
    bool Ended() const { return m_ended; }
    /// The lines that a run without a display writes to stderr instead of showing them.
    const std::vector<std::string>& Reports() const { return m_reports; }
    int WizardStep() const { return m_wizardStep; }
    const TIniRec& Rec() const { return m_rec; }

    const WizardPage& Page() const override { return m_page; }
    void SetHooks(WizardHooks hooks) override { m_hooks = std::move(hooks); }
    WizardAfter AdvanceWizard() override;
    bool Cancel() override;
    std::string WebSiteToOpen() const override;
    bool RequestClose() override;
    std::string LinkTarget(const std::string& linkText) const override;
    std::string TakeStepError() override;
    int ExitCode() const override { return m_exitCode; }

private:
    bool RunStep(int step);
    bool ConfigureStep();
    bool WelcomeStep();
    bool VerifyConnectionStep();
    bool GetPadInformationStep();
    bool CompareVersionsStep();
    bool DownloadUpdateStep();
    bool InstructionsStep();
    bool UpToDateStep();
    bool FinishStep();

    /// ShowLabelText: sets a text of the page and lets the window show it; an empty text
    /// changes nothing.
    void ShowText(std::optional<std::string>& field, std::string text);
    void ShowPageText(int designHeight, const text::LinkMarkup& content);
    void Mark(Stage stage);
    void PageChanged();
    void ShowWizardWindow(const std::string& noDisplayMessage);
    void EndProgram(int exitCode);
    void ReportStepError(const std::string& message);

    WizardStart m_start;
    std::unique_ptr<PrivateTempFolder> m_tempFolder;
    TIniRec m_rec;
    WizardPage m_page;
    WizardHooks m_hooks;
    int m_wizardStep = 0;
    int m_exitCode = 0;
    bool m_ended = false;
    bool m_windowWanted = false;
    bool m_driverRunning = false;
    bool m_closeRequested = false;
    std::string m_stepError;
    std::vector<std::string> m_reports;
    /// The saved update's full path while the instructions show it as a link.
    std::string m_savedPath;
};

} // namespace freshen
