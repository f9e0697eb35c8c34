#include "common/ui/font_warmup.h"

#include <fontconfig/fontconfig.h>

namespace ui {

// Reading the configuration parses a hundred or so XML files and maps the font caches, about
// as long as connecting to the display takes; the toolkit's font database later finds it read.
FontWarmup::FontWarmup() : m_thread([] { FcInit(); })
{
}

FontWarmup::~FontWarmup()
{
    Wait();
}

void FontWarmup::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace ui
