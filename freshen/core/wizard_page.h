#pragma once

#include "common/text/link_markup.h"
#include "freshen/core/download_checks.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace freshen {

/// The five stages of the window's step list, in order.
enum class Stage
{
    VerifyConnection,
    GetPadInformation,
    CompareVersions,
    DownloadUpdate,
    ViewInstructions,
};
inline constexpr int kStageCount = 5;

/// What takes the place of "Cancel" on the finish page.
enum class CloseButton
{
    /// "Cancel", enabled: the wizard can still be left before its end.
    Cancel,
    /// "Cancel", shown but disabled: the finish page without a web site.
    CancelDisabled,
    /// "Web site" in the place of "Cancel": the finish page with a web site.
    WebSite,
};

/// The page text (JvLinkLabel2): a caption with placeholders over the upper rows of the page.
struct PageText
{
    bool visible = false;
    /// The height the design gives it, in pixels of the 96 dpi design: 200 on the welcome
    /// page, 153 on the last pages; it tells which rows the text lies over.
    int designHeight = 200;
    text::LinkMarkup caption;
    /// The content of placeholder n, in order.
    std::vector<text::LinkMarkup> tags;
    friend bool operator==(const PageText&, const PageText&) = default;
};

/// Everything that the steps decide the window shows, as UTF-8 display text. A text that no
/// step has set (none) keeps the window's design caption and visibility; a text that is set
/// makes its label visible.
struct WizardPage
{
    /// The window's caption.
    std::optional<std::string> caption;
    /// Label3, the header's title.
    std::optional<std::string> title;
    /// Label1, the header's subtitle.
    std::optional<std::string> subtitle;
    /// Label9, "Your version:".
    std::optional<std::string> yourVersion;
    /// The PAD detail rows: Label4, Label7, Label22, Label13 and Label10.
    std::optional<std::string> padVersion;
    std::optional<std::string> releaseDate;
    std::optional<std::string> fileName;
    std::optional<std::string> fileSize;
    std::optional<std::string> changes;
    /// JvLinkLabel1: the web site as the row's one link, set even when it is empty.
    std::optional<std::string> webSite;
    /// Label17, the status line; CR LF joins its lines.
    std::optional<std::string> status;
    /// Label16, the hint under it.
    std::optional<std::string> hint;
    /// The check marks beside the stages; the first shows the mark that the others copy.
    std::array<bool, kStageCount> marks{};
    PageText pageText;
    /// Button2 reads "Finish" instead of "Next >".
    bool finish = false;
    CloseButton closeButton = CloseButton::Cancel;
    /// What the checks of the saved update found, under the instructions.
    std::optional<DownloadChecks> checks;
};

/// The page text's design-time caption: the welcome text with its two placeholders.
text::LinkMarkup WelcomeText();

} // namespace freshen
