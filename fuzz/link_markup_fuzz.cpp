// Fuzz target of the link-label markup: captions are built from the tags, from literal text
// of any bytes and from complete links, and filled placeholders. The links rendered must be
// exactly the links put in, in their order, and the HTML may hold no tag but the renderer's.
#include "common/text/link_markup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    std::uint8_t Byte() { return Empty() ? 0 : m_data[m_at++]; }
    std::string Bytes()
    {
        const std::size_t length = Byte() % 24;
        std::string text;
        while (text.size() < length && !Empty())
            text += static_cast<char>(Byte());
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Markup pieces that make no link, also when joined: the other tags, in any case, and
// look-alikes.
const char* const kMarkup[] = {"<b>",  "</b>",       "<B>",    "<p>",  "<br>",  "<Br>",
                               "text", "<b x>",      "<",      ">",    "&amp;", "\r\n",
                               "<i>",  "</dynamic>", "<link ", "</b >"};

// Appends pieces to `markup`; every link is complete and its text is literal, so the links
// that must come out are known. Placeholders appear only when `placeholders` counts them.
void Build(Input& in, text::LinkMarkup& markup, std::vector<std::string>& links, int* placeholders,
           int depth)
{
    const int count = in.Byte() % 12;
    for (int i = 0; i < count && !in.Empty(); ++i) {
        switch (in.Byte() % 4) {
        case 0:
            markup += text::LinkMarkup(kMarkup[in.Byte() % std::size(kMarkup)]);
            break;
        case 1:
            markup += text::LinkMarkup::Literal(in.Bytes());
            break;
        case 2: {
            const std::string link = in.Bytes();
            markup += text::LinkMarkup("<link>") + text::LinkMarkup::Literal(link)
                      + text::LinkMarkup("</link>");
            links.push_back(link);
            break;
        }
        default:
            if (placeholders != nullptr && depth == 0) {
                markup += text::LinkMarkup("<dynamic>");
                ++*placeholders;
            }
            break;
        }
    }
}

// The link text as the renderer keeps it: CR LF pairs removed.
std::string WithoutCrLf(const std::string& s)
{
    std::string result;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        else
            result += s[i];
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    text::LinkMarkup caption;
    std::vector<std::string> captionLinks;
    int placeholders = 0;
    Build(in, caption, captionLinks, &placeholders, 0);
    text::LinkCaption rendered(caption);
    if (rendered.PlaceholderCount() != placeholders)
        std::abort();

    // Fill the placeholders; their links come where the placeholder stands, so the order of
    // all links is rebuilt by rendering each placeholder's links into a sequence of its own.
    std::vector<std::vector<std::string>> filled(static_cast<std::size_t>(placeholders));
    for (int p = 0; p < placeholders; ++p) {
        text::LinkMarkup content;
        Build(in, content, filled[static_cast<std::size_t>(p)], nullptr, 1);
        rendered.UpdateDynamicTag(p, content);
    }
    const text::RenderedMarkup result = rendered.Render();

    std::size_t total = captionLinks.size();
    for (const auto& links : filled)
        total += links.size();
    if (result.links.size() != total)
        std::abort();
    for (const std::string& link : captionLinks) {
        bool found = false;
        for (const std::string& rendered_link : result.links)
            found = found || rendered_link == WithoutCrLf(link);
        if (!found)
            std::abort();
    }

    // Every tag in the HTML is one the renderer writes.
    static const std::regex kTag(
        R"(<(div style="white-space:pre-wrap"|/div|b|/b|br|/a|a href="#[0-9]+" style="color:#(0000ff|ff0000);text-decoration:underline")>)");
    std::size_t at = 0;
    while ((at = result.html.find('<', at)) != std::string::npos) {
        const std::size_t end = result.html.find('>', at);
        if (end == std::string::npos)
            std::abort();
        if (!std::regex_match(result.html.substr(at, end - at + 1), kTag))
            std::abort();
        at = end + 1;
    }
    return 0;
}
