/*
 * Turns a caption built from markup and literal pieces into rich text and a list of link texts.
 * Each piece is split into tokens; literal pieces give only text tokens, so nothing in them can
 * act as a tag later. A caption keeps its own tokens and those of each filled placeholder, and
 * every rendering walks both with a new Renderer, which tracks the open bold and link state. Set
 * the caption before filling placeholders: a new caption discards the earlier fillings and decides
 * which numbers are accepted.
 */
#include "common/text/link_markup.h"

#include "common/text/text.h"

#include <array>
#include <utility>

namespace text {

namespace {

using Kind = LinkCaption::Token::Kind;

struct TagName
{
    std::string_view tag;
    Kind kind;
};

// Each entry includes its closing ">", so none is a prefix of another ("<b>" does not match
// "<br>") and the order of the table does not matter.
constexpr std::array<TagName, 7> kTags{{
    {"<b>", Kind::BoldOn},
    {"</b>", Kind::BoldOff},
    {"<p>", Kind::Paragraph},
    {"<br>", Kind::LineBreak},
    {"<link>", Kind::LinkOn},
    {"</link>", Kind::LinkOff},
    {"<dynamic>", Kind::Placeholder},
}};

// A CR or LF outside a pair stays and later renders as a blank: "a\r\r\nb" becomes "a\rb", shown
// as "a b".
std::string WithoutCrLf(std::string_view s)
{
    std::string result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        else
            result += s[i];
    }
    return result;
}

void AppendText(std::vector<LinkCaption::Token>& tokens, std::string_view text)
{
    if (text.empty())
        return;
    if (tokens.empty() || tokens.back().kind != Kind::Text)
        tokens.push_back({Kind::Text, {}});
    tokens.back().text += text;
}

// Text gathers between textStart and i and is appended only when a tag or the end is reached, so a
// "<" that starts no tag simply stays in the run. "x<B>1<2" gives the text "x", a BoldOn and the
// text "1<2".
void TokenizeMarkupPiece(std::vector<LinkCaption::Token>& tokens, std::string_view markup)
{
    std::size_t textStart = 0;
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            ++i;
            continue;
        }
        const TagName* found = nullptr;
        for (const TagName& tag : kTags) {
            if (StartsWithIgnoreAsciiCase(markup.substr(i), tag.tag)) {
                found = &tag;
                break;
            }
        }
        if (found == nullptr) {
            ++i;
            continue;
        }
        AppendText(tokens, markup.substr(textStart, i - textStart));
        // Keeps the tag's own spelling, because the renderer shows a tag it cannot apply as text,
        // in the letter case it was written.
        tokens.push_back({found->kind, std::string(markup.substr(i, found->tag.size()))});
        i += found->tag.size();
        textStart = i;
    }
    AppendText(tokens, markup.substr(textStart));
}

void AppendHtmlEscaped(std::string& html, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        case '\t':
            html += c;
            break;
        // The cast keeps UTF-8 bytes intact: where char is signed, bytes from 0x80 up are negative
        // and would otherwise count as below 32.
        default:
            // Breaks come only from the tags; a lone CR or LF, or any other control character,
            // shows as a blank.
            html += (static_cast<unsigned char>(c) < 32 || c == '\x7F') ? ' ' : c;
        }
    }
}

// Walks the tokens and writes the HTML. Formatting is opened lazily, just before the text it
// applies to, so every run of text carries its own complete state and no HTML element ever
// spans a break in a way the rich-text reader could misread.
class Renderer
{
public:
    Renderer(const std::map<int, std::vector<LinkCaption::Token>>& dynamic,
             const std::set<int>& clicked)
        : m_dynamic(dynamic), m_clicked(clicked)
    {
    }

    void Walk(const std::vector<LinkCaption::Token>& tokens, bool isCaption)
    {
        int placeholder = 0;
        for (const LinkCaption::Token& token : tokens) {
            switch (token.kind) {
            case Kind::Text:
                Text(token.text);
                break;
            case Kind::BoldOn:
                // Bold is a depth, not a flag: in "<b><b>x</b>y</b>" the depth is still 1 at "y",
                // which stays bold.
                ++m_bold;
                break;
            case Kind::BoldOff:
                if (m_bold > m_boldFloor)
                    --m_bold;
                else
                    Text(token.text);
                break;
            case Kind::Paragraph:
                Break("<br><br>");
                break;
            case Kind::LineBreak:
                Break("<br>");
                break;
            case Kind::LinkOn:
                if (m_link >= 0) {
                    Text(token.text);
                } else {
                    // The link's number is its index in the list, so links are numbered in walking
                    // order, those in placeholder content included; filling a placeholder with a
                    // link shifts the numbers of the links after it.
                    m_link = static_cast<int>(m_result.links.size());
                    m_result.links.emplace_back();
                }
                break;
            case Kind::LinkOff:
                // With no link open m_link is -1, which is below any floor, so a closing tag
                // without its link shows as text.
                if (m_link >= m_linkFloor)
                    m_link = -1;
                else
                    Text(token.text);
                break;
            case Kind::Placeholder:
                // Only the caption's own placeholders are numbered; one inside a placeholder's
                // content stays empty, so a filled-in text cannot add places to fill.
                if (isCaption) {
                    const auto content = m_dynamic.find(placeholder++);
                    if (content != m_dynamic.end())
                        WalkScoped(content->second);
                }
                break;
            }
        }
    }

    RenderedMarkup Finish()
    {
        CloseEmitted();
        m_result.html = "<div style=\"white-space:pre-wrap\">" + m_html + "</div>";
        return std::move(m_result);
    }

private:
    // A placeholder's content cannot close what the caption opened, and what it opens ends
    // with it, so a filled-in text never changes the caption around it.
    void WalkScoped(const std::vector<LinkCaption::Token>& tokens)
    {
        const int bold = m_bold;
        const int boldFloor = m_boldFloor;
        const int link = m_link;
        const int linkFloor = m_linkFloor;
        // Content inside "<b>" starts with depth 1 and floor 1, so its "</b>" shows as text. The
        // link floor is the next free number, so only a link opened in the content itself can be
        // closed there.
        m_boldFloor = m_bold;
        m_linkFloor = static_cast<int>(m_result.links.size());
        Walk(tokens, false);
        m_bold = bold;
        m_boldFloor = boldFloor;
        m_link = link;
        m_linkFloor = linkFloor;
    }

    void Text(std::string_view text)
    {
        if (text.empty())
            return;
        if (m_link >= 0)
            m_result.links[static_cast<std::size_t>(m_link)] += text;
        const bool bold = m_bold > 0;
        // Elements are reopened only when the state differs from what the HTML has open; the link
        // goes outside the bold, and CloseEmitted closes them in the reverse order.
        if (bold != m_emittedBold || m_link != m_emittedLink) {
            CloseEmitted();
            if (m_link >= 0) {
                const bool clicked = m_clicked.count(m_link) != 0;
                m_html += "<a href=\"#" + std::to_string(m_link) + "\" style=\"color:"
                          + (clicked ? "#ff0000" : "#0000ff") + ";text-decoration:underline\">";
            }
            if (bold)
                m_html += "<b>";
            m_emittedBold = bold;
            m_emittedLink = m_link;
        }
        AppendHtmlEscaped(m_html, text);
    }

    void Break(std::string_view html) { m_html += html; }

    void CloseEmitted()
    {
        if (m_emittedBold)
            m_html += "</b>";
        if (m_emittedLink >= 0)
            m_html += "</a>";
        m_emittedBold = false;
        m_emittedLink = -1;
    }

    const std::map<int, std::vector<LinkCaption::Token>>& m_dynamic;
    const std::set<int>& m_clicked;
    RenderedMarkup m_result;
    std::string m_html;
    int m_bold = 0;
    int m_boldFloor = 0;
    int m_link = -1;
    int m_linkFloor = 0;
    bool m_emittedBold = false;
    int m_emittedLink = -1;
};

} // namespace

LinkMarkup::LinkMarkup(std::string markup)
{
    if (!markup.empty())
        m_pieces.push_back({std::move(markup), false});
}

LinkMarkup LinkMarkup::Literal(std::string text)
{
    LinkMarkup result;
    if (!text.empty())
        result.m_pieces.push_back({std::move(text), true});
    return result;
}

LinkMarkup& LinkMarkup::operator+=(const LinkMarkup& other)
{
    for (const Piece& piece : other.m_pieces) {
        // Joining neighbours of one kind means a tag split over two markup pieces, "<b" and ">",
        // is read as a tag, and captions built in different steps can compare equal.
        if (!m_pieces.empty() && m_pieces.back().literal == piece.literal)
            m_pieces.back().text += piece.text;
        else
            m_pieces.push_back(piece);
    }
    return *this;
}

// The result no longer tells literal text from markup; read as markup again, a literal "<b>" would
// become a tag.
std::string LinkMarkup::Text() const
{
    std::string result;
    for (const Piece& piece : m_pieces)
        result += piece.text;
    return result;
}

std::vector<LinkCaption::Token> TokenizeMarkup(const LinkMarkup& markup)
{
    std::vector<LinkCaption::Token> tokens;
    for (const LinkMarkup::Piece& piece : markup.Pieces()) {
        const std::string text = WithoutCrLf(piece.text);
        if (piece.literal)
            AppendText(tokens, text);
        else
            TokenizeMarkupPiece(tokens, text);
    }
    return tokens;
}

void LinkCaption::SetCaption(const LinkMarkup& caption)
{
    m_caption = caption;
    m_tokens = TokenizeMarkup(caption);
    m_dynamic.clear();
    m_placeholderCount = 0;
    for (const Token& token : m_tokens) {
        if (token.kind == Kind::Placeholder)
            ++m_placeholderCount;
    }
}

bool LinkCaption::UpdateDynamicTag(int number, const LinkMarkup& content)
{
    if (number < 0 || number >= m_placeholderCount)
        return false;
    // Replaces an earlier filling; empty content leaves the place blank.
    m_dynamic[number] = TokenizeMarkup(content);
    return true;
}

RenderedMarkup LinkCaption::Render(const std::set<int>& clickedLinks) const
{
    Renderer renderer(m_dynamic, clickedLinks);
    renderer.Walk(m_tokens, true);
    return renderer.Finish();
}

} // namespace text
