/*
 * Keeps a QLabel's rich text in step with a caption. Each change of caption, placeholder or
 * clicked links goes through Render, which replaces both the shown HTML and the link texts, so
 * that a link's number indexes the list belonging to the text on screen.
 */
#include "common/ui/link_label.h"

namespace ui {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    // The label opens nothing itself: its owner decides what a link may open.
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, &LinkLabel::OnLinkActivated);
    Render();
}

void LinkLabel::SetCaption(const text::LinkMarkup& caption)
{
    m_caption.SetCaption(caption);
    m_clicked.clear();
    Render();
}

void LinkLabel::UpdateDynamicTag(int number, const text::LinkMarkup& content)
{
    if (m_caption.UpdateDynamicTag(number, content)) {
        // New content can add or remove links and so shift the numbers of later ones; old clicks
        // would then colour the wrong link.
        m_clicked.clear();
        Render();
    }
}

void LinkLabel::SetTransparent(bool transparent)
{
    setAutoFillBackground(!transparent);
}

QStringList LinkLabel::Links() const
{
    QStringList result;
    for (const std::string& link : m_links)
        result << QString::fromStdString(link);
    return result;
}

void LinkLabel::Render()
{
    text::RenderedMarkup rendered = m_caption.Render(m_clicked);
    m_links = std::move(rendered.links);
    setText(QString::fromStdString(rendered.html));
    update();
}

void LinkLabel::OnLinkActivated(const QString& href)
{
    // The renderer names every link "#<number>"; anything else cannot come from it.
    if (!href.startsWith(u'#'))
        return;
    bool ok = false;
    const int number = href.mid(1).toInt(&ok);
    if (!ok || number < 0 || number >= static_cast<int>(m_links.size()))
        return;
    // Taken before Render replaces m_links; the signal goes last, so a caption set by its handler
    // is not followed by this click's redraw.
    const QString linkText = QString::fromStdString(m_links[static_cast<std::size_t>(number)]);
    m_clicked.insert(number);
    Render();
    emit LinkClick(number, linkText);
}

} // namespace ui
