/*
 * Carries the wizard's window through its steps, from reading the configuration to the closing
 * page. AdvanceWizard loops over the steps through RunStep: a step does its work, writes the
 * number of the step to run next into m_wizardStep, and returns true to go straight on or false to
 * wait for a click. The steps share the record m_rec, which the configuration fills and later
 * steps read and extend. A step ends the program either through EndProgram or by leaving a
 * negative m_exitCode, which the driver acts on after its loop.
 */
#include "common/platform/paths.h"
#include "common/text/display_text.h"
#include "common/text/text.h"
#include "common/ui/error_box.h"
#include "common/ui/link_label.h"
#include "common/ui/shell_helpers.h"
#include "freshen/app/download_checks_view.h"
#include "freshen/app/wizard_window.h"
#include "freshen/core/download_checks.h"
#include "freshen/core/link_rules.h"
#include "freshen/core/pad_reader.h"
#include "freshen/core/private_temp_folder.h"
#include "freshen/core/version_compare.h"
#include "freshen/core/wizard_config.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <climits>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace freshen {

namespace {

using text::LinkMarkup;

LinkMarkup Literal(const std::string& raw)
{
    return LinkMarkup::Literal(DisplayText(raw));
}

// The views may point into temporaries, such as a DisplayText result in the argument list. These
// live until the full expression with the call ends, and the text is copied before that.
QString Join(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    for (const std::string_view part : parts)
        joined += part;
    return QString::fromStdString(joined);
}

} // namespace

void WizardWindow::FormCreate()
{
    // The folder must exist and be recorded before the first step runs: ConfigureStep carries its
    // path into the new record, and VerifyConnectionStep throws when the path is empty.
    m_tempFolder = std::make_unique<PrivateTempFolder>();
    m_rec.TempFolder = m_tempFolder->Path();
    AdvanceWizard();
}

// The driver: runs the steps until one waits for the user, then turns the button into
// "Finish" or closes the window. A click on "Next >" that arrives while it runs (the steps let
// events through) is ignored, also one that was queued while a transfer blocked.
void WizardWindow::AdvanceWizard()
{
    if (m_driverRunning || m_ended)
        return;
    m_driverRunning = true;
    try {
        while (m_wizardStep < 10 && !m_ended) {
            if (!RunStep(m_wizardStep))
                break;
        }
    } catch (const std::exception& error) {
        ReportStepError(error.what());
    }
    // Cleared only after the error has been reported, so a click that gets through while the error
    // box is open cannot start a second run. The normal and the caught path both pass here.
    m_driverRunning = false;

    if (m_ended)
        return;
    // A silent run that failed has left -2, -3 or -4. This test precedes the step checks below, so
    // the code wins even when the loop has gone on to step 10. An exit status keeps the low eight
    // bits, so -2 is seen as 254, -3 as 253 and -4 as 252, the values in the program's help.
    if (m_exitCode < 0) {
        EndProgram(m_exitCode);
        return;
    }
    if (m_wizardStep > 10 || m_closeRequested) {
        RequestClose();
        return;
    }
    // FinishStep leaves 10, which stops the loop with the last page still open. With 11, the next
    // call skips the loop and reaches RequestClose, so the following click closes the window.
    if (m_wizardStep == 10)
        m_wizardStep = 11;
}

bool WizardWindow::RunStep(int step)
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
    // Lets the window repaint what the step changed before the next step can block. Clicks get
    // through as well, which is why the driver needs its m_driverRunning guard.
    QCoreApplication::processEvents();
    return result;
}

bool WizardWindow::ConfigureStep()
{
    WizardConfig config = ConfigureWizard(m_start.parameters, m_start.programPath);
    // The assignment below replaces the whole record, so the temporary folder set in FormCreate
    // has to be copied into the new one first.
    config.rec.TempFolder = m_rec.TempFolder;
    m_rec = std::move(config.rec);
    // Without a name, a version or a PAD address there is nothing to check: the wizard ends
    // quietly, whether silent or not.
    if (!config.hasRequiredValues) {
        EndProgram(0);
        return false;
    }
    // Without a display this call ends the program but still returns. The step number then moves
    // on to 1, yet no further step runs, because the driver's loop also tests m_ended.
    if (!m_rec.Silent)
        ShowWizardWindow("freshen: there is no display to show the wizard on; freshen -s "
                         "checks without a window.");
    m_wizardStep = 1;
    return true;
}

bool WizardWindow::WelcomeStep()
{
    setWindowTitle(QStringLiteral("Freshen Update Wizard"));
    Label3->setText(QStringLiteral("Check the latest version of: ") + Display(m_rec.AppName));
    // VersionText is preferred for display when there is one; CompareVersionsStep compares
    // Version, not this text.
    ShowLabelText(Label9, Display(m_rec.VersionText.empty() ? m_rec.Version : m_rec.VersionText));
    Label1->setText({});
    JvLinkLabel2->UpdateDynamicTag(0, Literal(m_rec.AppName));
    JvLinkLabel2->UpdateDynamicTag(1, Literal(m_rec.AppName));
    ShowPageText(200, {});
    m_wizardStep = 2;
    // A silent run goes straight on to the connection check. Otherwise the page waits, and the
    // first click runs step 2.
    return m_rec.Silent;
}

bool WizardWindow::VerifyConnectionStep()
{
    // Without its own folder every download would fail, which would read as "not connected".
    if (m_rec.TempFolder.empty())
        throw std::runtime_error("Unable to create a temporary folder in "
                                 + platform::GetTempFolder());
    JvLinkLabel2->hide();
    ShowLabelText(Label1, QStringLiteral("Verifying Internet connection"));
    if (CheckConnection(m_rec, Hooks(), m_start.limits, m_start.probeUrls)) {
        Image2->show();
        m_wizardStep = 3;
        return true;
    }
    ShowLabelText(Label17, QStringLiteral("You are not connected to the Internet.\r\n"
                                          "Please make an Internet connection and try again."));
    ShowLabelText(Label16, QStringLiteral("To close this Wizard, click Cancel."));
    // The number stays at 2, so a click repeats the check. In a silent run nobody can click, so
    // the negative code makes the driver end the program instead of waiting.
    m_wizardStep = 2;
    if (m_rec.Silent)
        m_exitCode = -2;
    return false;
}

bool WizardWindow::GetPadInformationStep()
{
    ShowLabelText(Label1, QStringLiteral("Retrieving PAD file information"));
    const std::string padFile = PadFilePath(m_rec);
    std::error_code error;
    // Nothing is downloaded in this step: the PAD file must already be in the temporary folder.
    // The error_code overload does not throw, so a path that cannot be examined counts as a
    // missing file.
    if (!m_rec.TempFolder.empty() && std::filesystem::exists(padFile, error)) {
        m_rec.PadText = ReadTextFile(padFile);
        // The text is in the record by now, so the file is no longer needed; a failed removal is
        // ignored.
        std::filesystem::remove(padFile, error);
        Mark(Image3);
        m_wizardStep = 4;
        return true;
    }
    ShowLabelText(Label17,
                  QStringLiteral("The PAD file with update information is not available."));
    m_wizardStep = 8;
    // The silent run still passes through FinishStep: 8 runs next and sets 10, the loop stops, and
    // only then does the driver end the program with -3.
    if (m_rec.Silent)
        m_exitCode = -3;
    return true;
}

bool WizardWindow::CompareVersionsStep()
{
    ShowLabelText(Label1, QStringLiteral("Comparing versions"));
    PadDetails details;
    // The result is tested only after the labels are filled, so an incomplete PAD file still puts
    // the details it does have on the page.
    const bool complete = ReadPadInfo(m_rec, details);
    ShowLabelText(Label22, QString::fromStdString(details.fileName));
    ShowLabelText(Label4, QString::fromStdString(details.padVersion));
    ShowLabelText(Label13, QString::fromStdString(details.fileSize));
    ShowLabelText(Label10, QString::fromStdString(details.changeInfo));
    // The address comes from the PAD file, so it goes in as literal text; only the surrounding
    // link tags are markup.
    JvLinkLabel1->SetCaption(LinkMarkup("<link>") + LinkMarkup::Literal(details.webSite)
                             + LinkMarkup("</link>"));
    ShowLabelText(Label7, QString::fromStdString(details.releaseDate));

    if (!complete) {
        ShowLabelText(Label17, QStringLiteral("The PAD file with update information lacks "
                                              "essential information. Please contact the author."));
        ShowLabelText(Label16, QStringLiteral("To close the this Wizard, click Finish."));
        // The page waits with 8 as the next step, so a click leads to FinishStep and skips the
        // download. A silent run ends with -4 instead.
        m_wizardStep = 8;
        if (m_rec.Silent)
            m_exitCode = -4;
        return false;
    }
    // The installed version goes first and the published one second. Whatever does not count as
    // newer takes the up-to-date path below.
    if (IsNewerVersion(m_rec.Version, m_rec.PadVersion)) {
        Mark(Image4);
        ShowLabelText(Label17,
                      Join({"A new version of ", DisplayText(m_rec.AppName), " is available!"}));
        ShowLabelText(Label16, QStringLiteral("To download the latest version, click Next."));
        m_wizardStep = 5;
        // A silent run shows its window here for the first time, with the labels already filled
        // and step 5 already set, so the first click starts the download. Without a display, the
        // message goes to standard error and the program ends.
        if (m_rec.Silent)
            ShowWizardWindow("freshen: a newer version of " + text::TerminalText(m_rec.AppName)
                             + " (" + text::TerminalText(m_rec.PadVersion)
                             + ") is available, but there is no display to show the wizard on.");
        return false;
    }
    Mark(Image4);
    ShowLabelText(Label17, Join({DisplayText(m_rec.AppName), " is up-to-date."}));
    m_wizardStep = 7;
    // A silent run ends here with 0 and step 7 never runs; with a window, the page waits and the
    // click runs UpToDateStep.
    if (m_rec.Silent)
        EndProgram(0);
    return false;
}

bool WizardWindow::DownloadUpdateStep()
{
    ShowLabelText(Label1, QStringLiteral("Download update file"));
    ShowLabelText(Label17, Join({"Downloading file: ", DisplayText(m_rec.UpdateFileName)}));
    const QString tryAgain = QStringLiteral("To try again click Next, or Cancel to close the this "
                                            "Wizard.");
    // A failed download cannot be repeated from here: it moves on to the closing page. When only
    // the saving failed, the step stays at 5 and waits, so a click calls DownloadUpdate again.
    switch (DownloadUpdate(m_rec, Hooks(), m_start.limits)) {
    case UpdateSaveResult::usSaved:
        Mark(Image5);
        m_wizardStep = 6;
        return true;
    case UpdateSaveResult::usDownloadFailed:
        ShowLabelText(Label17, QStringLiteral("There was an error downloading the update file.\r\n"
                                              "Please try again later of visit the website."));
        m_wizardStep = 8;
        return true;
    case UpdateSaveResult::usNoFolder:
        ShowLabelText(Label17, QStringLiteral("There was an error saving the update file."));
        ShowLabelText(Label16, tryAgain);
        break;
    case UpdateSaveResult::usCopyFailed:
        ShowLabelText(Label17, QStringLiteral("There was an error saving the update file to the "
                                              "specified location."));
        ShowLabelText(Label16, tryAgain);
        break;
    }
    m_wizardStep = 5;
    return false;
}

bool WizardWindow::InstructionsStep()
{
    ShowLabelText(Label1, QStringLiteral("Update instructions"));
    ShowLabelText(Label17, QStringLiteral(" "));
    m_savedPath = m_rec.SaveFolder + "/" + m_rec.UpdateFileName;
    const LinkMarkup head("<b>Download completed successfully</b><p>"
                          "The update has been saved to:<br>");
    LinkMarkup remarks;
    // The built-in text makes the saved path a link, while a page with remarks from the
    // configuration shows it as plain text. The program's name and the path go through Literal in
    // either case, so characters in them are not taken for tags.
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
    // From here on the record holds the finished page, heading and path included, and no longer
    // the remarks as configured.
    m_rec.Remarks = remarks.Text();
    ShowPageText(153, remarks);
    m_downloadChecks->Show(CheckSavedUpdate(m_rec));
    Mark(Image6);
    m_wizardStep = 8;
    return true;
}

bool WizardWindow::UpToDateStep()
{
    ShowLabelText(Label1, Join({DisplayText(m_rec.AppName), " is up-to-date"}));
    ShowLabelText(Label17, QStringLiteral(" "));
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
    // As after a download, the page's finished markup replaces the configured remarks, which this
    // page does not show.
    m_rec.Remarks = remarks.Text();
    ShowPageText(153, remarks);
    m_wizardStep = 8;
    return true;
}

bool WizardWindow::FinishStep()
{
    Button2->setText(QStringLiteral("Finish"));
    // An InfoUrl that is no web address could not be opened, so it counts as none.
    if (IsWebAddress(m_rec.InfoUrl)) {
        ShowLabelText(Label16, Join({"For more information, please visit the ",
                                     DisplayText(m_rec.AppName), " website."}));
        // Button1 takes the place of Button3 only when there is a website to offer. Otherwise
        // Button3 stays visible but disabled, and Button2, now "Finish", closes the wizard.
        Button3->hide();
        Button1->show();
    } else {
        ShowLabelText(Label16, QStringLiteral("To close the this Wizard, click Finish."));
        Button3->setEnabled(false);
    }
    m_wizardStep = 10;
    // The result makes no difference to the driver: at step 10 its loop ends whether this is true
    // or false.
    return m_rec.Silent;
}

void WizardWindow::Mark(QLabel* image)
{
    // The later marks borrow the picture of Image2, so Image2 must hold its pixmap before a step
    // calls this.
    image->setPixmap(Image2->pixmap());
    image->show();
}

void WizardWindow::ShowWizardWindow(const std::string& noDisplayMessage)
{
    // Callers must expect the program to have ended on return: without a display there is no
    // window, only the message and m_ended set.
    if (m_start.headless) {
        std::cerr << text::TerminalText(noDisplayMessage, text::kTerminalMessageChars) << '\n';
        EndProgram(kNoDisplayExitCode);
        return;
    }
    show();
    raise();
    activateWindow();
}

void WizardWindow::EndProgram(int exitCode)
{
    // The flags and the code are set before close(), which delivers the close event at once, so
    // whatever runs during it already finds the program ending.
    m_ended = true;
    m_exitCode = exitCode;
    m_closing = true;
    close();
    // Inside the message loop the loop ends with the code. Before it runs (the window is
    // being created) the caller reads Ended(); asking an absent loop to quit would make every
    // later loop, a dialog's too, end at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(exitCode);
}

// An error that stopped a step: the step keeps its number, so "Next >" tries it again. In a
// silent run the window is shown after the message, on the page reached so far. The status
// line keeps the message once the box is closed, so the page does not go on telling of a
// step that ended.
void WizardWindow::ReportStepError(const std::string& message)
{
    // No box can be shown without a display, so the message goes to standard error. EndProgram
    // sets m_ended, and the driver returns right after this call.
    if (m_start.headless) {
        std::cerr << "freshen: " << text::TerminalText(message, text::kTerminalMessageChars)
                  << '\n';
        EndProgram(kStepErrorExitCode);
        return;
    }
    ShowLabelText(Label17, QString::fromStdString(message));
    ui::ShowErrorBox(this, QStringLiteral("Freshen"), QString::fromStdString(message));
    // The window can still be hidden in a silent run, or when the configuration step itself
    // failed. The headless case has returned above, so the empty message is never printed.
    if (!isVisible())
        ShowWizardWindow({});
}

// Builds the callbacks through which a transfer reaches the window. They capture this window by
// pointer, so they must not be called after it is gone.
TransferHooks WizardWindow::Hooks()
{
    TransferHooks hooks;
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.transferStarted = [this] {
        Button2->setEnabled(false);
        // The progress callback changes the maximum to the size of the file, so each transfer has
        // to put the range back before the bar is shown again.
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    };
    hooks.transferEnded = [this] {
        ProgressBar1->hide();
        Button2->setEnabled(true);
    };
    hooks.progress = [this](std::int64_t received, std::int64_t total) {
        // The bar counts in int; a file beyond its range is counted in KiB.
        const int shift = total > INT_MAX || received > INT_MAX ? 10 : 0;
        // Both numbers use the same shift, so their ratio holds. A total of 3 GiB, 3221225472
        // bytes, exceeds INT_MAX and becomes 3145728 KiB; a total of 5000 bytes is used as it is.
        // The min caps sizes that are too large even in KiB.
        ProgressBar1->setMaximum(static_cast<int>(std::min<std::int64_t>(total >> shift, INT_MAX)));
        ProgressBar1->setValue(
            static_cast<int>(std::min<std::int64_t>(received >> shift, INT_MAX)));
    };
    hooks.browseForFolder = [this](const std::string& title) {
        return ui::BrowseForFolder(this, QString::fromStdString(title), ui::kOnlyFileSystemFolders)
            .toStdString();
    };
    return hooks;
}

} // namespace freshen
