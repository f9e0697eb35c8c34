/*
 * Picks the wording table of the platform at compile time and maps the default editor's stored
 * name to the empty edit that stands for it, and back.
 */
#include "lsc/core/system_words.h"

#include "lsc/core/program_rule.h"

namespace lsc {

const SystemWords& Words()
{
#ifdef _WIN32
    return kWindowsWords;
#else
    return kLinuxWords;
#endif
}

std::string EditorToScreen(const SystemWords& words, const std::string& stored)
{
    if (words.desktopEditor != nullptr && stored == kDesktopTextEditor)
        return {};
    return stored;
}

std::string EditorFromScreen(const SystemWords& words, const std::string& shown)
{
    if (words.desktopEditor != nullptr && shown.empty())
        return kDesktopTextEditor;
    return shown;
}

} // namespace lsc
