#include "freshen/core/wizard_machine.h"

#include "common/platform/paths.h"
#include "common/text/display_text.h"
#include "common/text/text.h"
#include "freshen/core/download_checks.h"
#include "freshen/core/link_rules.h"
#include "freshen/core/pad_reader.h"
#include "freshen/core/private_temp_folder.h"
#include "freshen/core/silent_command.h"
#include "freshen/core/version_compare.h"
#include "freshen/core/wizard_config.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace freshen {

namespace {

using text::LinkMarkup;

LinkMarkup Literal(const std::string& raw)
{
    return LinkMarkup::Literal(DisplayText(raw));
}

} // namespace

WizardMachine::WizardMachine(WizardStart start) : m_start(std::move(start))
{
    m_page.pageText.caption = WelcomeText();
}

WizardMachine::~WizardMachine() = default;

void WizardMachine::FormCreate()
{
    m_tempFolder = std::make_unique<PrivateTempFolder>();
    m_rec.TempFolder = m_tempFolder->Path();
    AdvanceWizard();
}

// The driver: runs the steps until one waits for the user, then turns the button into
// "Finish" or closes the window. A click on "Next >" that arrives while it runs (the steps let
// events through) is ignored, also one that was queued while a transfer blocked.
WizardAfter WizardMachine::AdvanceWizard()
{
    if (m_ended)
        return WizardAfter::End;
    if (m_driverRunning)
        return WizardAfter::Wait;
    m_driverRunning = true;
    try {
        while (m_wizardStep < 10 && !m_ended) {
            if (!RunStep(m_wizardStep))
                break;
        }
    } catch (const std::exception& error) {
        ReportStepError(error.what());
    }
    m_driverRunning = false;

    if (m_ended)
        return WizardAfter::End;
    if (m_exitCode < 0) {
        EndProgram(m_exitCode);
        return WizardAfter::End;
    }
    if (m_wizardStep > 10 || m_closeRequested)
        return WizardAfter::Close;
    if (m_wizardStep == 10)
        m_wizardStep = 11;
    return WizardAfter::Wait;
}

bool WizardMachine::RunStep(int step)
{
    bool result = true;
    switch (step) {
    case 0:
        result = ConfigureStep();
        break;
    case 1:
        result = WelcomeStep();
        break;
    case 2:
        result = VerifyConnectionStep();
        break;
    case 3:
        result = GetPadInformationStep();
        break;
    case 4:
        result = CompareVersionsStep();
        break;
    case 5:
        result = DownloadUpdateStep();
        break;
    case 6:
        result = InstructionsStep();
        break;
    case 7:
        result = UpToDateStep();
        break;
    case 8:
        result = FinishStep();
        break;
    default:
        break;
    }
    if (m_hooks.transfers.processEvents)
        m_hooks.transfers.processEvents();
    return result;
}

bool WizardMachine::ConfigureStep()
{
    WizardConfig config = ConfigureWizard(m_start.parameters, m_start.programPath);
    config.rec.TempFolder = m_rec.TempFolder;
    m_rec = std::move(config.rec);
    // Without a name, a version or a PAD address there is nothing to check: the wizard ends,
    // whether silent or not, and says why, since any switch drops the built-in defaults.
    if (!config.hasRequiredValues) {
        m_reports.push_back(
            text::TerminalText(NothingToCheckMessage(m_rec), text::kTerminalMessageChars));
        EndProgram(0);
        return false;
    }
    if (!m_rec.Silent)
        ShowWizardWindow("freshen: there is no display to show the wizard on; "
                         + SilentCommand(m_start.parameters, m_rec) + " checks without a window.");
    m_wizardStep = 1;
    return true;
}

bool WizardMachine::WelcomeStep()
{
    m_page.caption = "Freshen Update Wizard";
    m_page.title = "Check the latest version of: " + DisplayText(m_rec.AppName);
    ShowText(m_page.yourVersion,
             DisplayText(m_rec.VersionText.empty() ? m_rec.Version : m_rec.VersionText));
    m_page.subtitle = std::string();
    m_page.pageText.tags = {Literal(m_rec.AppName), Literal(m_rec.AppName)};
    ShowPageText(200, {});
    m_wizardStep = 2;
    return m_rec.Silent;
}

bool WizardMachine::VerifyConnectionStep()
{
    // Without its own folder every download would fail, which would read as "not connected".
    if (m_rec.TempFolder.empty())
        throw std::runtime_error("Unable to create a temporary folder in "
                                 + platform::GetTempFolder());
    m_page.pageText.visible = false;
    ShowText(m_page.subtitle, "Verifying Internet connection");
    // The PAD file's own download is the first sign of a connection: when it arrives, no
    // probe site is asked, and the next step reads the file without fetching it again.
    const bool connected =
        DownloadPadFile(m_rec, m_hooks.transfers, m_start.limits)
        || ProbeConnection(m_rec, m_hooks.transfers, m_start.limits, m_start.probeUrls);
    if (connected) {
        Mark(Stage::VerifyConnection);
        m_wizardStep = 3;
        return true;
    }
    ShowText(m_page.status, "You are not connected to the Internet.\r\n"
                            "Please make an Internet connection and try again.");
    ShowText(m_page.hint, "To close this Wizard, click Cancel.");
    m_wizardStep = 2;
    if (m_rec.Silent)
        m_exitCode = -2;
    return false;
}

bool WizardMachine::GetPadInformationStep()
{
    ShowText(m_page.subtitle, "Retrieving PAD file information");
    const std::string padFile = PadFilePath(m_rec);
    std::error_code error;
    if (!m_rec.TempFolder.empty() && std::filesystem::exists(padFile, error)) {
        m_rec.PadText = ReadTextFile(padFile);
        std::filesystem::remove(padFile, error);
        Mark(Stage::GetPadInformation);
        m_wizardStep = 4;
        return true;
    }
    ShowText(m_page.status, "The PAD file with update information is not available.");
    m_wizardStep = 8;
    if (m_rec.Silent)
        m_exitCode = -3;
    return true;
}

bool WizardMachine::CompareVersionsStep()
{
    ShowText(m_page.subtitle, "Comparing versions");
    PadDetails details;
    const bool complete = ReadPadInfo(m_rec, details);
    // A silent check that finds the program up to date shows nothing, so it ends before the
    // details are made into display text (the date in the locale's format).
    if (m_rec.Silent && complete && !IsNewerVersion(m_rec.Version, m_rec.PadVersion)) {
        Mark(Stage::CompareVersions);
        m_wizardStep = 7;
        EndProgram(0);
        return false;
    }
    ShowText(m_page.fileName, details.fileName);
    ShowText(m_page.padVersion, details.padVersion);
    ShowText(m_page.fileSize, details.fileSize);
    ShowText(m_page.changes, details.changeInfo);
    m_page.webSite = details.webSite;
    PageChanged();
    ShowText(m_page.releaseDate, ReleaseDateText(details));

    if (!complete) {
        ShowText(m_page.status, "The PAD file with update information lacks essential "
                                "information. Please contact the author.");
        ShowText(m_page.hint, "To close the this Wizard, click Finish.");
        m_wizardStep = 8;
        if (m_rec.Silent)
            m_exitCode = -4;
        return false;
    }
    if (IsNewerVersion(m_rec.Version, m_rec.PadVersion)) {
        Mark(Stage::CompareVersions);
        ShowText(m_page.status,
                 "A new version of " + DisplayText(m_rec.AppName) + " is available!");
        ShowText(m_page.hint, "To download the latest version, click Next.");
        m_wizardStep = 5;
        if (m_rec.Silent)
            ShowWizardWindow("freshen: a newer version of " + text::TerminalText(m_rec.AppName)
                             + " (" + text::TerminalText(m_rec.PadVersion)
                             + ") is available, but there is no display to show the wizard on.");
        return false;
    }
    Mark(Stage::CompareVersions);
    ShowText(m_page.status, DisplayText(m_rec.AppName) + " is up-to-date.");
    m_wizardStep = 7;
    return false;
}

bool WizardMachine::DownloadUpdateStep()
{
    ShowText(m_page.subtitle, "Download update file");
    ShowText(m_page.status, "Downloading file: " + DisplayText(m_rec.UpdateFileName));
    const std::string tryAgain = "To try again click Next, or Cancel to close the this Wizard.";
    switch (DownloadUpdate(m_rec, m_hooks.transfers, m_start.limits)) {
    case UpdateSaveResult::usSaved:
        Mark(Stage::DownloadUpdate);
        m_wizardStep = 6;
        return true;
    case UpdateSaveResult::usDownloadFailed:
        ShowText(m_page.status, "There was an error downloading the update file.\r\n"
                                "Please try again later of visit the website.");
        m_wizardStep = 8;
        return true;
    case UpdateSaveResult::usNoFolder:
        ShowText(m_page.status, "There was an error saving the update file.");
        ShowText(m_page.hint, tryAgain);
        break;
    case UpdateSaveResult::usCopyFailed:
        ShowText(m_page.status,
                 "There was an error saving the update file to the specified location.");
        ShowText(m_page.hint, tryAgain);
        break;
    }
    m_wizardStep = 5;
    return false;
}

bool WizardMachine::InstructionsStep()
{
    ShowText(m_page.subtitle, "Update instructions");
    ShowText(m_page.status, " ");
    m_savedPath = m_rec.SaveFolder + "/" + m_rec.UpdateFileName;
    const LinkMarkup head("<b>Download completed successfully</b><p>"
                          "The update has been saved to:<br>");
    LinkMarkup remarks;
    if (m_rec.Remarks.empty()) {
        remarks = head + LinkMarkup("<link>") + Literal(m_savedPath) + LinkMarkup("</link>.<p>")
                  + LinkMarkup("Before you continue installing the update, please make sure you "
                               "close the ")
                  + Literal(m_rec.AppName) + LinkMarkup(" program.<p>Afther ")
                  + Literal(m_rec.AppName)
                  + LinkMarkup(" has been closed you can run the downloaded file.");
    } else {
        // The remarks come from the configuration and keep their markup; the path is text.
        remarks = head + Literal(m_savedPath) + LinkMarkup(".<p>")
                  + LinkMarkup(DisplayText(text::Trim(m_rec.Remarks)));
    }
    m_rec.Remarks = remarks.Text();
    ShowPageText(153, remarks);
    m_page.checks = CheckSavedUpdate(m_rec);
    PageChanged();
    Mark(Stage::ViewInstructions);
    m_wizardStep = 8;
    return true;
}

bool WizardMachine::UpToDateStep()
{
    ShowText(m_page.subtitle, DisplayText(m_rec.AppName) + " is up-to-date");
    ShowText(m_page.status, " ");
    LinkMarkup remarks =
        LinkMarkup("<b>Thank you for using Freshen.</b><p>The installed version of ")
        + Literal(m_rec.AppName)
        + LinkMarkup(" on your computer is currently up-to-date. Please remember to check for new "
                     "updates frequently.<p>If you have any problems or if you have any comments "
                     "or suggestions regarding ")
        + Literal(m_rec.AppName) + LinkMarkup(", please do contact the author.<p>");
    if (!m_rec.SupportEmail.empty()) {
        // Only a plain address becomes a link; one with a "?" part (a prepared subject, body
        // or further recipients) is shown as text.
        const std::string mailto = "mailto:" + m_rec.SupportEmail;
        if (IsPlainMailto(mailto))
            remarks +=
                LinkMarkup("Support address: <link>") + Literal(mailto) + LinkMarkup("</link><br>");
        else
            remarks +=
                LinkMarkup("Support address: ") + Literal(m_rec.SupportEmail) + LinkMarkup("<br>");
    }
    m_rec.Remarks = remarks.Text();
    ShowPageText(153, remarks);
    m_wizardStep = 8;
    return true;
}

bool WizardMachine::FinishStep()
{
    m_page.finish = true;
    // An InfoUrl that is no web address could not be opened, so it counts as none.
    if (IsWebAddress(m_rec.InfoUrl)) {
        m_page.closeButton = CloseButton::WebSite;
        ShowText(m_page.hint, "For more information, please visit the " + DisplayText(m_rec.AppName)
                                  + " website.");
    } else {
        m_page.closeButton = CloseButton::CancelDisabled;
        ShowText(m_page.hint, "To close the this Wizard, click Finish.");
    }
    m_wizardStep = 10;
    return m_rec.Silent;
}

bool WizardMachine::Cancel()
{
    m_rec.Cancelled = true;
    return RequestClose();
}

std::string WizardMachine::WebSiteToOpen() const
{
    return IsWebAddress(m_rec.InfoUrl) ? m_rec.InfoUrl : std::string();
}

// A close asked for while a step runs waits until the step has ended and control is back in
// the driver, so the step never runs on in a window that is gone.
bool WizardMachine::RequestClose()
{
    if (m_driverRunning) {
        m_closeRequested = true;
        return false;
    }
    return true;
}

std::string WizardMachine::LinkTarget(const std::string& linkText) const
{
    // The saved update may be an installer: its link opens the folder that holds it, never
    // the file itself.
    if (!m_savedPath.empty() && linkText == DisplayText(m_savedPath))
        return DisplayText(m_rec.SaveFolder);
    // Every other link comes from a PAD file or the configuration: only web addresses and a
    // plain support address are opened.
    if (IsWebAddress(linkText) || IsPlainMailto(linkText))
        return linkText;
    return {};
}

std::string WizardMachine::TakeStepError()
{
    return std::exchange(m_stepError, {});
}

void WizardMachine::ShowText(std::optional<std::string>& field, std::string text)
{
    if (text.empty())
        return;
    field = std::move(text);
    PageChanged();
}

void WizardMachine::ShowPageText(int designHeight, const LinkMarkup& content)
{
    m_page.pageText.designHeight = designHeight;
    if (!content.IsEmpty()) {
        m_page.pageText.caption = LinkMarkup("<dynamic>");
        m_page.pageText.tags = {content};
    }
    m_page.pageText.visible = true;
    PageChanged();
}

void WizardMachine::Mark(Stage stage)
{
    m_page.marks[static_cast<std::size_t>(stage)] = true;
    PageChanged();
}

void WizardMachine::PageChanged()
{
    if (m_hooks.pageChanged)
        m_hooks.pageChanged();
}

void WizardMachine::ShowWizardWindow(const std::string& noDisplayMessage)
{
    if (m_start.headless) {
        m_reports.push_back(text::TerminalText(noDisplayMessage, text::kTerminalMessageChars));
        EndProgram(kNoDisplayExitCode);
        return;
    }
    m_windowWanted = true;
}

void WizardMachine::EndProgram(int exitCode)
{
    m_ended = true;
    m_exitCode = exitCode;
}

// An error that stopped a step: the step keeps its number, so "Next >" tries it again. In a
// silent run the window is shown after the message, on the page reached so far. The status
// line keeps the message once the box is closed, so the page does not go on telling of a
// step that ended.
void WizardMachine::ReportStepError(const std::string& message)
{
    if (m_start.headless) {
        m_reports.push_back("freshen: " + text::TerminalText(message, text::kTerminalMessageChars));
        EndProgram(kStepErrorExitCode);
        return;
    }
    ShowText(m_page.status, message);
    m_stepError = message;
    if (!m_windowWanted)
        ShowWizardWindow({});
}

} // namespace freshen
