// Feeds arbitrary bytes to the version reader, which must end, stay inside the buffer and
// never crash, whatever the headers claim.

#include "common/platform/version_info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::ParseFileVersionInfo({data, size});
    return 0;
}
