#pragma once

#include <thread>

namespace ui {

/// Reads the system's font configuration on a thread of its own while the caller connects to
/// the display, so the window's first text does not wait for it. Where the window toolkit asks
/// the system for fonts without such a configuration, the thread does nothing.
class FontWarmup
{
public:
    FontWarmup();
    /// Waits for the thread.
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    /// Waits until the configuration is read. Call it before the first text is laid out: a
    /// font lookup that came first would read a second copy of the configuration.
    void Wait();

private:
    std::thread m_thread;
};

} // namespace ui
