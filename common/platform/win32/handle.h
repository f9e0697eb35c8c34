#pragma once

#include <cstdio>
#include <string>
#include <windows.h>

namespace platform::win32 {

/// Owns a file handle and closes it when it goes out of scope.
class UniqueHandle
{
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.m_handle)
    {
        other.m_handle = INVALID_HANDLE_VALUE;
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_handle = other.m_handle;
            other.m_handle = INVALID_HANDLE_VALUE;
        }
        return *this;
    }

    explicit operator bool() const
    {
        return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr;
    }
    HANDLE Get() const { return m_handle; }
    /// Gives up the handle without closing it, to a new owner.
    HANDLE Release()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    /// True when the handle was closed without an error (or there was none).
    bool Close()
    {
        const bool closed = !*this || CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

/// Opens `path` for reading without waiting on anything but a disk file: a pipe or a device in
/// the file's place, and a folder, give an empty handle.
UniqueHandle OpenDiskFileForReading(const std::string& path);

/// Reads the whole of an open file into `content`; false on a read error.
bool ReadWholeFile(HANDLE file, std::string& content);

/// Writes all of `data`; false when any of it could not be written.
bool WriteWholeBuffer(HANDLE file, const char* data, std::size_t size);

/// `count` random small letters and digits, for names that no other writer picks.
std::string RandomSuffix(std::size_t count);

/// A new file beside `path`, created exclusively under a name made of `path`, `infix` and
/// random characters, so that neither a file that happens to exist nor one planted under that
/// name is ever written through. `name` gets the name it was made under; `flags` are those of
/// CreateFile, and the file is shared with nobody.
UniqueHandle CreateFileBeside(const std::string& path, const char* infix, std::string& name,
                              DWORD flags = FILE_ATTRIBUTE_NORMAL);

/// A C stream for writing over an open file handle, which it then owns; `file` is left empty.
/// Null, with `file` still owning its handle, when no stream can be made.
std::FILE* StreamOf(UniqueHandle& file);

} // namespace platform::win32
