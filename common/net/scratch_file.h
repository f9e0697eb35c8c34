#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace net {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

/// A file for writing that no other process can find by name, so none can read it, replace
/// it or clash with it, and that is gone once closed, also when the process is killed. It
/// lies in the folder of `modelPath`, whose space it uses. Null when none can be made there.
FilePointer OpenScratchFile(const std::string& modelPath);

/// The two ways OpenScratchFile tries, the second where the file system lacks the first.
/// A file without any name, made in the folder of `modelPath`.
FilePointer OpenUnnamedFile(const std::string& modelPath);
/// A new file under a unique name made from `modelPath`, removed at once.
FilePointer OpenUnlinkedFile(const std::string& modelPath);

} // namespace net
