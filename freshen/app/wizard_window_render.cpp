#include "common/ui/link_label.h"
#include "freshen/app/download_checks_view.h"
#include "freshen/app/wizard_window.h"

#include <QLabel>
#include <QPushButton>
#include <tuple>

// How the window shows the step machine's page: only what differs from what it showed last is
// changed, so a step's many updates repaint little.
namespace freshen {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void WizardWindow::Open()
{
    Render();
    ShowStepError();
    show();
    raise();
    activateWindow();
}

void WizardWindow::Render()
{
    const WizardPage& page = m_control.Page();
    if (page.caption != m_shown.caption && page.caption)
        setWindowTitle(FromUtf8(*page.caption));
    // The title and the subtitle are set as they are, also empty; the other texts as
    // ShowLabelText sets them.
    for (auto [label, text, shown] : {std::tuple{Label3, &page.title, &m_shown.title},
                                      std::tuple{Label1, &page.subtitle, &m_shown.subtitle}}) {
        if (*text != *shown && *text)
            label->setText(FromUtf8(**text));
        *shown = *text;
    }
    RenderText(Label9, page.yourVersion, m_shown.yourVersion);
    for (auto [label, text, shown] : {std::tuple{Label4, &page.padVersion, &m_shown.padVersion},
                                      std::tuple{Label7, &page.releaseDate, &m_shown.releaseDate},
                                      std::tuple{Label22, &page.fileName, &m_shown.fileName},
                                      std::tuple{Label13, &page.fileSize, &m_shown.fileSize}}) {
        const bool changed = *text != *shown;
        RenderText(label, *text, *shown);
        if (changed)
            FitValue(label);
    }
    RenderText(Label10, page.changes, m_shown.changes);
    RenderText(Label17, page.status, m_shown.status);
    RenderText(Label16, page.hint, m_shown.hint);
    if (page.webSite != m_shown.webSite && page.webSite)
        JvLinkLabel1->SetCaption(text::LinkMarkup("<link>")
                                 + text::LinkMarkup::Literal(*page.webSite)
                                 + text::LinkMarkup("</link>"));
    m_shown.webSite = page.webSite;

    QLabel* const images[] = {Image2, Image3, Image4, Image5, Image6};
    for (int i = 0; i < kStageCount; ++i) {
        if (!page.marks[i] || m_shown.marks[i])
            continue;
        // Image2 holds the check mark itself and is only shown; the others copy its picture.
        if (i > 0)
            images[i]->setPixmap(Image2->pixmap());
        images[i]->show();
    }
    m_shown.marks = page.marks;

    RenderPageText(page.pageText);
    if (page.checks && page.checks != m_shown.checks)
        m_downloadChecks->Show(*page.checks, m_textWidth);
    m_shown.checks = page.checks;

    if (page.finish)
        Button2->setText(QStringLiteral("Finish"));
    Button3->setVisible(page.closeButton != CloseButton::WebSite);
    Button3->setEnabled(page.closeButton == CloseButton::Cancel);
    Button1->setVisible(page.closeButton == CloseButton::WebSite);
}

// A one-line value from the PAD file that is wider than its column is cut in the middle, so
// both its start and its end show; the whole value is the label's tool tip.
void WizardWindow::FitValue(QLabel* label)
{
    if (m_valueWidth <= 0)
        return;
    const QString whole = label->toolTip().isEmpty() ? label->text() : label->toolTip();
    const QString fitted = label->fontMetrics().elidedText(whole, Qt::ElideMiddle, m_valueWidth);
    label->setText(fitted);
    label->setToolTip(fitted == whole ? QString() : whole);
}

void WizardWindow::RenderText(QLabel* label, const std::optional<std::string>& text,
                              std::optional<std::string>& shown)
{
    if (text && text != shown) {
        label->setVisible(true);
        label->setToolTip({});
        // The steps join their lines with CR LF; a plain label breaks at the LF alone.
        QString lines = FromUtf8(*text);
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        label->setText(lines);
    }
    shown = text;
}

void WizardWindow::RenderPageText(const PageText& pageText)
{
    if (pageText == m_shown.pageText)
        return;
    if (pageText.designHeight != m_shown.pageText.designHeight)
        PlacePageText(pageText.designHeight);
    if (pageText.caption != m_shown.pageText.caption || pageText.tags != m_shown.pageText.tags) {
        JvLinkLabel2->SetCaption(pageText.caption);
        for (int number = 0; number < static_cast<int>(pageText.tags.size()); ++number)
            JvLinkLabel2->UpdateDynamicTag(number, pageText.tags[number]);
    }
    if (pageText.visible) {
        JvLinkLabel2->SetTransparent(false);
        JvLinkLabel2->raise();
        JvLinkLabel2->show();
    } else {
        JvLinkLabel2->hide();
    }
    m_shown.pageText = pageText;
}

} // namespace freshen
