#pragma once

namespace net::win32 {

/// Starts Winsock for as long as it lives, as every use of the sockets must.
class WinsockSession
{
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    explicit operator bool() const { return m_started; }

private:
    bool m_started = false;
};

} // namespace net::win32
