/*
 * Builds the welcome page's caption as one markup string from a fixed list of lines, with no state
 * kept between calls.
 */
#include "freshen/core/wizard_page.h"

namespace freshen {

text::LinkMarkup WelcomeText()
{
    // Placeholders are numbered by position, so adding or reordering a <dynamic> here shifts which
    // entry of PageText's tags fills it.
    const std::string lines[] = {
        "<b>Welcome to the Freshen update wizard.</b>",
        "<p>",
        "This wizard has been designed to help you update <dynamic> to the latest release. ",
        "Update information will be retrieved from the online PAD file for <dynamic>.",
        "<p>",
        "The Portable Application Description, or PAD for short, is a data set that is used by "
        "shareware authors to disseminate information to anyone interested in their software "
        "products.",
        "<p>",
        "For more information about PAD, please visit<br>",
        "<link>http://" PAD_STANDARD_HOST "/pad</link>. ",
        "<p>",
        "Before you continue make sure you have an Internet connection.",
    };
    std::string caption;
    for (const std::string& line : lines)
        caption += line + "\r\n";
    // Converted as markup rather than through Literal, so that the tags above act as tags.
    return text::LinkMarkup(caption);
}

} // namespace freshen
