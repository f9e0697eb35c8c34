#pragma once

#include "common/text/link_markup.h"

#include <QLabel>
#include <QString>
#include <set>

namespace ui {

/// A label that shows the link-label markup ("<b>", "<p>", "<br>", "<link>", "<dynamic>") as
/// rich text, wrapped at its width. Links are blue and underlined, a clicked one turns red;
/// a click emits the link's number and its text. Every character that is not one of the tags
/// shows as it is, and the link texts are kept beside the rendered text, never inside it.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

    void SetCaption(const text::LinkMarkup& caption);
    const text::LinkMarkup& Caption() const { return m_caption.Caption(); }

    /// Fills placeholder `number` (counted from 0 in the caption's order) with `content`, read
    /// as markup, and repaints. A number the caption does not have changes nothing.
    void UpdateDynamicTag(int number, const text::LinkMarkup& content);

    /// An opaque label paints the window's background under its text, hiding what lies below.
    void SetTransparent(bool transparent);

    /// The text of each link shown, in order; number i is the one LinkClick reports as i.
    QStringList Links() const;

signals:
    void LinkClick(int number, const QString& text);

private:
    void Render();
    void OnLinkActivated(const QString& href);

    text::LinkCaption m_caption;
    std::vector<std::string> m_links;
    std::set<int> m_clicked;
};

} // namespace ui
