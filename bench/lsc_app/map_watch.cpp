// Start-up of a whole program to its first mapped top-level window, seen from the display.
//   lsc_map_watch PROGRAM [ARGUMENTS...]
// Starts the program, waits for the first window that the program's window manager would
// manage (a top-level window that is not override-redirect, such as a menu) to be mapped on
// the display named by DISPLAY, then ends the program. Prints the milliseconds from the
// start to the map, and the program's peak resident memory in KB.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

constexpr std::chrono::seconds kTimeout(60);

// Waits for the first managed window to be mapped; false after the time-out or when the
// display goes away.
bool WaitForMap(xcb_connection_t* display, std::chrono::steady_clock::time_point deadline)
{
    pollfd watch{xcb_get_file_descriptor(display), POLLIN, 0};
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(display)) {
            const bool managedMap =
                (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                && reinterpret_cast<const xcb_map_notify_event_t*>(event)->override_redirect == 0;
            std::free(event);
            if (managedMap)
                return true;
        }
        if (xcb_connection_has_error(display) != 0)
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) < 0)
            return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    xcb_connection_t* display = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(display) != 0) {
        std::fprintf(stderr, "lsc_map_watch: no display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display)).data;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display, screen->root, XCB_CW_EVENT_MASK, &events);
    // The subscription holds before the program starts, so no map can slip past it.
    std::free(xcb_get_input_focus_reply(display, xcb_get_input_focus(display), nullptr));

    const auto start = std::chrono::steady_clock::now();
    // The program gets a process group of its own, so a wrapper (perf stat, which counts it)
    // ends with what it wraps.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], nullptr, &attributes, argv + 1, environ) != 0) {
        std::perror("lsc_map_watch: posix_spawnp");
        return 2;
    }
    // A program that never maps a window is ended after the time-out.
    const bool mapped = WaitForMap(display, start + kTimeout);
    const auto end = std::chrono::steady_clock::now();
    kill(-child, SIGINT);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(display);
    if (!mapped)
        return 1;
    std::printf("%.2f %ld\n", std::chrono::duration<double, std::milli>(end - start).count(),
                usage.ru_maxrss);
    return 0;
}
