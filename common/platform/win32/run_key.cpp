#include "common/platform/run_key.h"

#include <algorithm>
#include <windows.h>

namespace platform {

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKey
{
public:
    explicit RunKey(REGSAM access)
    {
        // This opens the key if it exists and creates it otherwise, even for a query.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, access, nullptr, &m_key,
                            nullptr)
            != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~RunKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

bool SetRunValue(const std::string& name, const std::string& command)
{
    const RunKey key(KEY_SET_VALUE);
    // The size counts the closing zero, which REG_SZ data includes: 10 characters are stored as 11
    // bytes.
    return key.Get()
           && RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(command.c_str()),
                             static_cast<DWORD>(command.size() + 1))
                  == ERROR_SUCCESS;
}

bool HasRunValue(const std::string& name)
{
    const RunKey key(KEY_QUERY_VALUE);
    return key.Get()
           && RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr)
                  == ERROR_SUCCESS;
}

std::optional<std::string> ReadRunValue(const std::string& name)
{
    const RunKey key(KEY_QUERY_VALUE);
    DWORD type = 0;
    DWORD size = 0;
    if (!key.Get()
        || RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size)
               != ERROR_SUCCESS
        || type != REG_SZ)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size)
            != ERROR_SUCCESS
        || type != REG_SZ)
        return std::nullopt;
    // The data may or may not carry its terminating NUL; the text ends at the first one.
    data.resize(std::min<std::size_t>(size, data.size()));
    if (const std::size_t nul = data.find('\0'); nul != std::string::npos)
        data.resize(nul);
    return data;
}

bool DeleteRunValue(const std::string& name)
{
    const RunKey key(KEY_SET_VALUE);
    // A value that does not exist also gives false.
    return key.Get() && RegDeleteValueA(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

} // namespace platform
