#include "common/ui/font_warmup.h"

namespace ui {

// The system's font service needs no configuration read in advance.
FontWarmup::FontWarmup() = default;

FontWarmup::~FontWarmup() = default;

void FontWarmup::Wait()
{
}

} // namespace ui
