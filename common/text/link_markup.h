#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace text {

/// A caption for a link label: pieces of markup, whose "<b>", "</b>", "<p>", "<br>", "<link>",
/// "</link>" and "<dynamic>" are read as tags, joined with pieces of literal text, which always
/// show exactly as written. The markup has no escape syntax of its own, so a value from outside
/// (a PAD file, a path) goes in as literal text and can never become a tag or a link.
class LinkMarkup
{
public:
    LinkMarkup() = default;
    /// Markup whose tags are read. UTF-8.
    explicit LinkMarkup(std::string markup);
    /// Text that shows as it is, tags and all. UTF-8.
    static LinkMarkup Literal(std::string text);

    LinkMarkup& operator+=(const LinkMarkup& other);
    friend LinkMarkup operator+(LinkMarkup left, const LinkMarkup& right)
    {
        left += right;
        return left;
    }
    friend bool operator==(const LinkMarkup&, const LinkMarkup&) = default;

    /// The markup and the literal text one after the other, as the caption reads when printed.
    std::string Text() const;
    bool IsEmpty() const { return m_pieces.empty(); }

    struct Piece
    {
        std::string text;
        bool literal = false;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    const std::vector<Piece>& Pieces() const { return m_pieces; }

private:
    std::vector<Piece> m_pieces;
};

/// What a caption renders to: Qt rich text whose links are "#0", "#1", ... in the order they
/// appear, and the text of each link beside it. Link targets never stand in the HTML, so no
/// character of the caption can reach an attribute.
struct RenderedMarkup
{
    std::string html;
    std::vector<std::string> links;
};

/// A caption with its placeholders. Each CR LF pair is removed before the markup is read, so
/// breaks come only from "<br>" and "<p>". Tags are the seven above, in any letter case and
/// without attributes; anything else, a "</b>" without its "<b>" or a "<link>" inside a link
/// included, is text.
class LinkCaption
{
public:
    LinkCaption() = default;
    explicit LinkCaption(const LinkMarkup& caption) { SetCaption(caption); }

    /// Replaces the caption; the placeholders start empty again.
    void SetCaption(const LinkMarkup& caption);
    const LinkMarkup& Caption() const { return m_caption; }

    /// How many "<dynamic>" placeholders the caption holds; they are numbered from 0 in order.
    int PlaceholderCount() const { return m_placeholderCount; }

    /// Fills placeholder `number` with `content`, read as markup in its turn (a "<dynamic>" in
    /// it stays empty). False, and nothing changed, when the caption has no such placeholder.
    bool UpdateDynamicTag(int number, const LinkMarkup& content);

    /// The rich text; links whose numbers are in `clickedLinks` take the clicked colour.
    RenderedMarkup Render(const std::set<int>& clickedLinks = {}) const;

    /// The text of each link in order, as Render gives them.
    std::vector<std::string> Links() const { return Render().links; }

    struct Token
    {
        enum class Kind
        {
            Text,
            BoldOn,
            BoldOff,
            Paragraph,
            LineBreak,
            LinkOn,
            LinkOff,
            Placeholder
        } kind = Kind::Text;
        /// The characters of a Text token; for a tag, the tag as it was written.
        std::string text;
    };

private:
    LinkMarkup m_caption;
    std::vector<Token> m_tokens;
    int m_placeholderCount = 0;
    std::map<int, std::vector<Token>> m_dynamic;
};

/// Splits markup into tokens: CR LF pairs removed, the seven tags recognised in markup pieces,
/// everything else text.
std::vector<LinkCaption::Token> TokenizeMarkup(const LinkMarkup& markup);

} // namespace text
