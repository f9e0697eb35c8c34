#pragma once

#include "common/net/scratch_file.h"
#include "common/platform/win32/handle.h"

namespace net::win32 {

/// A C stream for writing over an open file handle, which it then owns; `file` is left empty.
/// Null, with `file` still owning its handle, when no stream can be made.
FilePointer StreamOf(platform::win32::UniqueHandle& file);

} // namespace net::win32
