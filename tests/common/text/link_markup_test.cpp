/*
 * Checks how link markup becomes HTML and a list of link texts. Markup is made from tagged text
 * or, through Literal, from a value whose tags must not count; pieces are joined with + and given
 * to a LinkCaption, which renders them and fills numbered placeholders. The tests go from single
 * tags to links, literal values and placeholder content, comparing either the HTML inside the
 * outer div or the link texts.
 */
#include "common/text/link_markup.h"

#include <gtest/gtest.h>

namespace {

using text::LinkCaption;
using text::LinkMarkup;

// Renders through a new caption with no clicked link given, so links have their normal colour.
std::string Html(const LinkMarkup& markup)
{
    return LinkCaption(markup).Render().html;
}

// Cuts off the outer div so that cases state only their own content. The head is checked at
// position 0, and the 6 is the length of the closing div tag.
std::string Body(const std::string& html)
{
    const std::string head = "<div style=\"white-space:pre-wrap\">";
    EXPECT_EQ(html.rfind(head, 0), 0u) << html;
    return html.substr(head.size(), html.size() - head.size() - 6);
}

// The opening tag of link number 0 in its unclicked colour, so it fits only the first link of a
// caption.
constexpr char kLinkOpen[] = "<a href=\"#0\" style=\"color:#0000ff;text-decoration:underline\">";

struct RenderCase
{
    const char* name;
    const char* markup;
    const char* body;
};

TEST(LinkMarkupRender, TranslatesTheTagsAndEscapesEverythingElse)
{
    const std::string link = kLinkOpen;
    // A tag counts only when written exactly, apart from case; an attribute or a blank turns it
    // into text. The string after \x01 is split because the d and e that may follow are hex digits
    // and would be read as part of the escape.
    const RenderCase cases[] = {
        {"plain", "abc", "abc"},
        {"bold", "a<b>b</b>c", "a<b>b</b>c"},
        {"tags in any case", "<B>x</B><BR>y", "<b>x<br></b>y"},
        {"paragraph", "a<p>b", "a<br><br>b"},
        {"html special characters", "a&b \"q\" 'x' <i> >",
         "a&amp;b &quot;q&quot; &#39;x&#39; "
         "&lt;i&gt; &gt;"},
        {"tag with attributes is text", "<b onclick=x>t", "&lt;b onclick=x&gt;t"},
        {"tag with blanks is text", "< b>t</b >", "&lt; b&gt;t&lt;/b &gt;"},
        {"closing bold without opening", "</b>x", "&lt;/b&gt;x"},
        {"unclosed bold ends with the caption", "<b>x", "<b>x</b>"},
        {"lone line ends and controls are blanks",
         "a\nb\rc\x01"
         "d\te",
         "a b c d\te"},
        {"CR LF removed, also inside a tag", "a\r\nb<b\r\n>c", "ab<b>c</b>"},
    };
    for (const RenderCase& c : cases)
        EXPECT_EQ(Body(Html(LinkMarkup(c.markup))), c.body) << c.name;
    // Stands outside the table because its expected text is joined at run time, while the table
    // holds plain character pointers.
    EXPECT_EQ(Body(Html(LinkMarkup("<link>x</link>"))), link + "x</a>");
}

TEST(LinkMarkupRender, CrLfLineEndsRenderAsTheSameCaptionWithout)
{
    // Only the CR LF pairs go; the blank before one stays, which is what keeps "one" and "line"
    // apart.
    const char* withCrLf = "<b>Welcome</b>\r\n<p>\r\nline one \r\nline two<br>\r\n<link>u</link>";
    const char* without = "<b>Welcome</b><p>line one line two<br><link>u</link>";
    EXPECT_EQ(Html(LinkMarkup(withCrLf)), Html(LinkMarkup(without)));
}

TEST(LinkMarkupLinks, AreNumberedInOrderWithTheirTextBesideTheHtml)
{
    LinkCaption caption(
        LinkMarkup("<link>http://a/?x=\"1\"</link> and <link><b>bold</b> b</link>"));
    const text::RenderedMarkup rendered = caption.Render();
    // Link texts are plain: quotes stay unescaped and the bold tags inside the second link are
    // gone.
    EXPECT_EQ(rendered.links, (std::vector<std::string>{"http://a/?x=\"1\"", "bold b"}));
    EXPECT_NE(rendered.html.find("href=\"#0\""), std::string::npos);
    EXPECT_NE(rendered.html.find("href=\"#1\""), std::string::npos);
    // The first place with the address is its escaped text, so it does not stand earlier, in the
    // href, which holds only the link's number.
    EXPECT_EQ(rendered.html.find("http://a"), rendered.html.find("http://a/?x=&quot;"));
    // A link inside a link does not nest: its tag is text of the outer link.
    EXPECT_EQ(LinkCaption(LinkMarkup("<link>a<link>b</link>c</link>")).Links(),
              (std::vector<std::string>{"a<link>b"}));
    // A closing tag with nothing open makes no link.
    EXPECT_EQ(LinkCaption(LinkMarkup("x</link>")).Links().size(), 0u);
    // An unclosed link ends with the caption; an empty link is still a link.
    EXPECT_EQ(LinkCaption(LinkMarkup("<link>open")).Links(), (std::vector<std::string>{"open"}));
    EXPECT_EQ(LinkCaption(LinkMarkup("<link></link>")).Links(), (std::vector<std::string>{""}));
    // A clicked link takes the clicked colour.
    EXPECT_NE(caption.Render({1}).html.find("href=\"#1\" style=\"color:#ff0000"),
              std::string::npos);
}

TEST(LinkMarkupLiteral, HostileValuesShowAsTextAndMakeNoLink)
{
    // The values try to end and reopen a link, to bring in tags with attributes, to add a
    // placeholder, and to pass text that is already escaped, which must not be decoded.
    const char* hostile[] = {
        "</link><link>file:///bin/sh",
        "<b onclick=alert(1)>x</b>",
        "<a href=\"file:///bin/sh\">x</a>",
        "<dynamic><link>y</link>",
        "&lt;link&gt;",
    };
    for (const char* value : hostile) {
        // Standing alone, the value makes no link and no tag.
        LinkCaption alone(LinkMarkup::Literal(value));
        EXPECT_TRUE(alone.Links().empty()) << value;
        EXPECT_EQ(alone.PlaceholderCount(), 0) << value;
        EXPECT_EQ(alone.Render().html.find("<a"), std::string::npos) << value;
        EXPECT_EQ(alone.Render().html.find("<b>"), std::string::npos) << value;
        // Inside a link of the markup, it is that link's text, unchanged, and no second link.
        LinkCaption inside(LinkMarkup("<link>") + LinkMarkup::Literal(value)
                           + LinkMarkup("</link>"));
        // A single entry equal to the value shows that its own closing tag did not end the outer
        // link, so joining with + keeps literal pieces apart from markup.
        EXPECT_EQ(inside.Links(), std::vector<std::string>{value}) << value;
    }
}

TEST(LinkMarkupDynamic, PlaceholdersAreFilledWithMarkupInTheirTurn)
{
    LinkCaption caption(LinkMarkup("Update <dynamic> now, <b><dynamic></b>."));
    EXPECT_EQ(caption.PlaceholderCount(), 2);
    // The bold pair around the empty placeholder leaves no tags either.
    EXPECT_EQ(Body(caption.Render().html), "Update  now, ."); // empty until filled
    EXPECT_TRUE(caption.UpdateDynamicTag(0, LinkMarkup("<link>app</link>")));
    EXPECT_TRUE(caption.UpdateDynamicTag(1, LinkMarkup::Literal("<x>")));
    // With two placeholders only 0 and 1 exist; other indexes are refused with false.
    EXPECT_FALSE(caption.UpdateDynamicTag(2, LinkMarkup("y")));
    EXPECT_FALSE(caption.UpdateDynamicTag(-1, LinkMarkup("y")));
    EXPECT_EQ(caption.Links(), std::vector<std::string>{"app"});
    EXPECT_EQ(Body(caption.Render().html),
              std::string("Update ") + kLinkOpen + "app</a> now, <b>&lt;x&gt;</b>.");
    // Filling again replaces; a new caption empties the placeholders.
    caption.UpdateDynamicTag(0, LinkMarkup("again"));
    // The link came from the replaced content and goes with it.
    EXPECT_TRUE(caption.Links().empty());
    caption.SetCaption(LinkMarkup("<dynamic>"));
    EXPECT_EQ(Body(caption.Render().html), "");
}

TEST(LinkMarkupDynamic, ContentCannotReachOutOfItsPlaceholder)
{
    // What a placeholder opens ends with it, and it cannot close what the caption opened.
    LinkCaption caption(LinkMarkup("<link>a<dynamic>b</link> <b>c<dynamic>d</b> e<dynamic>f"));
    // Each filling tests one way out: closing the caption's link, closing its bold, and leaving
    // tags open at the end.
    caption.UpdateDynamicTag(0, LinkMarkup("</link>x"));
    caption.UpdateDynamicTag(1, LinkMarkup("</b>y"));
    caption.UpdateDynamicTag(2, LinkMarkup("<b><link>z<dynamic>"));
    // The first closing tag became text of the surrounding link, which runs on to b, while the
    // link opened in the last placeholder ends before f.
    EXPECT_EQ(caption.Links(), (std::vector<std::string>{"a</link>xb", "z"}));
    const std::string body = Body(caption.Render().html);
    EXPECT_NE(body.find("<b>c&lt;/b&gt;yd</b>"), std::string::npos) << body;
    // This link is number 1 because the caption's own link comes first.
    EXPECT_NE(body.find("</b> e<a href=\"#1\""), std::string::npos) << body;
    // The last five characters show that f stands outside the link that the content left open.
    EXPECT_EQ(body.substr(body.size() - 5), "</a>f") << body;
}

} // namespace
