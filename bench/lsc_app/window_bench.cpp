// Start-up and memory of the lsc main window against a bare QMainWindow program.
//   lsc_window_bench bare|window   prints the milliseconds from LAUNCH_NS (the launcher's clock
//                                  reading, in ns since the epoch) to the window's first expose
//   lsc_window_bench resident N    resident mode with a 50 ms minute; prints the peak and the
//                                  current resident memory in KB after each of N scans

#include "lsc/app/main_window.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double MsSinceLaunch()
{
    const char* launch = std::getenv("LAUNCH_NS");
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return launch == nullptr ? -1.0 : static_cast<double>(now - std::atoll(launch)) / 1e6;
}

long StatusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    }
    return -1;
}

int ReportWhenExposed(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window, 10000))
        return 1;
    std::printf("%.2f\n", MsSinceLaunch());
    return 0;
}

int Resident(int scans)
{
    lsc::MainWindow window(lsc::Switches{true, false}, std::chrono::milliseconds(50));
    window.FormCreate();
    int done = 0;
    bool wasScanning = true;
    QTimer poll;
    // A scan has ended when the window goes from scanning to idle.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool scanning = window.IsScanning();
        if (wasScanning && !scanning) {
            std::printf("scan %d peak %ld KB now %ld KB\n", done, StatusKb("VmHWM"),
                        StatusKb("VmRSS"));
            if (++done > scans)
                QCoreApplication::quit();
        }
        wasScanning = scanning;
    });
    poll.start(5);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    QApplication app(argc, argv);
    if (mode == "bare") {
        QMainWindow window;
        window.resize(600, 400);
        window.show();
        return ReportWhenExposed(window);
    }
    if (mode == "window") {
        QApplication::setQuitOnLastWindowClosed(false);
        // Interactive mode, as the program starts it.
        lsc::MainWindow window(lsc::Switches{});
        window.FormCreate();
        return ReportWhenExposed(window);
    }
    if (mode == "resident" && argc > 2)
        return Resident(std::atoi(argv[2]));
    return 2;
}
