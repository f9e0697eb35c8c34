#include "parse_cache.h"

#include <mutex>

namespace ini {

namespace {

struct ParseCache
{
    std::mutex mutex;
    std::string path;
    ParsedFile parsed;
};

ParseCache& TheCache()
{
    static ParseCache cache;
    return cache;
}

} // namespace

ParsedFile TakeParse(const std::string& path)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    const bool cached = cache.parsed.document && cache.path == path;

    if (cached && cache.parsed.stamp) {
        const std::optional<platform::FileStamp> now = platform::StampFile(path);
        if (now
            && (cache.parsed.stamp->SameSettledVersion(*now)
                || (cache.parsed.ownWrite && cache.parsed.stamp->SameFileAndTimes(*now))))
            return std::move(cache.parsed);
    }
    platform::FileStamp stamp;
    if (cached && platform::FileHasContent(path, cache.parsed.document->Pieces(), &stamp)) {
        ParsedFile parsed = std::move(cache.parsed);
        parsed.stamp = stamp;
        parsed.ownWrite = false;
        return parsed;
    }

    // The old parse goes before the file is read: holding both would double the memory that
    // a large file takes.
    cache.parsed = {};
    std::optional<std::string> content = platform::ReadFileContent(path, &stamp);
    if (!content)
        return {std::make_unique<IniDocument>(std::string()), std::nullopt};
    return {std::make_unique<IniDocument>(std::move(*content)), stamp};
}

void GiveBackParse(const std::string& path, ParsedFile parsed)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.path = path;
    cache.parsed = std::move(parsed);
}

} // namespace ini
