#pragma once

#include "freshen/core/wizard_control.h"
#include "freshen/core/wizard_page.h"

#include <QWidget>
#include <string>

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

/// The update wizard's one window, TForm1 of freshen: the header, the list of the five
/// stages, the page with the version details, status and hint lines and the buttons. It shows
/// the page that the step machine decides and passes its clicks back; while a step runs, the
/// machine has it repaint and handle its events, so Cancel works.
class WizardWindow : public QWidget
{
    Q_OBJECT

public:
    explicit WizardWindow(WizardControl& control, QWidget* parent = nullptr);
    ~WizardWindow() override;

    /// Shows the window on the machine's page, after the box of an error that stopped a
    /// step before the window was there, and brings it to the front.
    void Open();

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
    void AddDetailRows(QGridLayout* grid);
    void AddStatusAndHintRows(QGridLayout* grid);
    void AddPageText();
    QWidget* BuildButtons();
    void FixSize();

    /// Brings every control in line with the machine's page, changing only what differs.
    void Render();
    void RenderText(QLabel* label, const std::optional<std::string>& text,
                    std::optional<std::string>& shown);
    void FitValue(QLabel* label);
    void RenderPageText(const PageText& pageText);
    void PlacePageText(int designHeight);
    /// Carries out what the driver left to do.
    void After(WizardAfter after);
    void ShowStepError();
    void CloseNow();
    TransferHooks Hooks();

    WizardControl& m_control;
    /// What Render last showed.
    WizardPage m_shown;
    bool m_closing = false;
    /// The width of the page's texts, which the size was fixed for.
    int m_textWidth = 0;
    /// The width of the values' column beside their captions.
    int m_valueWidth = 0;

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

} // namespace freshen
