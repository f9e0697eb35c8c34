#pragma once

#include "common/text/link_markup.h"
#include "freshen/core/ini_rec.h"
#include "freshen/core/transfers.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {
class LinkLabel;
}

namespace freshen {

class DownloadChecksView;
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

/// The update wizard's one window, TForm1 of freshen: the header, the list of the five
/// stages, the page with the version details, status and hint lines and the buttons. The step
/// machine behind it (WizardStep, RunStep, AdvanceWizard) runs on the GUI thread and lets the
/// window handle its events at fixed points, so it repaints and Cancel works while a step runs.
class WizardWindow : public QWidget
{
    Q_OBJECT

public:
    explicit WizardWindow(WizardStart start, QWidget* parent = nullptr);
    ~WizardWindow() override;

    /// Takes the temporary folder and runs the driver: the configuration, then the steps up to
    /// the first page that waits (or, in silent mode, up to the end of the check).
    void FormCreate();

    /// Makes a label visible with `text` and paints it at once; an empty text changes nothing.
    void ShowLabelText(QLabel* label, const QString& text);

    /// True once a step has ended the program; ExitCode() is then its exit code.
    bool Ended() const { return m_ended; }
    /// The process exit code: 0 unless silent mode or a run without a display sets it.
    int ExitCode() const { return m_exitCode; }
    int WizardStep() const { return m_wizardStep; }
    const TIniRec& Rec() const { return m_rec; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void Button2Click();
    void Button3Click();
    void Button1Click();
    void JvLinkLabel2LinkClick(int number, const QString& linkText);

private:
    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildStepList();
    QWidget* BuildPage();
    QWidget* BuildButtons();
    void FixSize();

    // The step machine (wizard_steps.cpp).
    void AdvanceWizard();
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

    void ShowPageText(int designHeight, const text::LinkMarkup& content);
    void Mark(QLabel* image);
    void ShowWizardWindow(const std::string& noDisplayMessage);
    void EndProgram(int exitCode);
    void ReportStepError(const std::string& message);
    void RequestClose();
    TransferHooks Hooks();
    /// A value of the record as display text: UTF-8 where valid, else read as Windows-1252.
    static QString Display(const std::string& raw);

    WizardStart m_start;
    std::unique_ptr<PrivateTempFolder> m_tempFolder;
    TIniRec m_rec;
    int m_wizardStep = 0;
    int m_exitCode = 0;
    bool m_ended = false;
    bool m_driverRunning = false;
    bool m_closeRequested = false;
    bool m_closing = false;
    /// The saved update's full path while the instructions show it as a link.
    std::string m_savedPath;

    QGridLayout* m_pageGrid = nullptr;

    // Controls, named as the form names them.
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QFrame* Bevel3 = nullptr;
    QFrame* Bevel4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    ui::LinkLabel* JvLinkLabel1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label16 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    ui::LinkLabel* JvLinkLabel2 = nullptr;
    /// What the checks of the saved update found, under the instructions.
    DownloadChecksView* m_downloadChecks = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;
};

/// The page text's design-time caption: the welcome text with its two placeholders.
text::LinkMarkup WelcomeText();

} // namespace freshen
