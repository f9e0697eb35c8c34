#include "common/platform/paths.h"
#include "common/text/display_text.h"
#include "freshen/app/wizard_window.h"
#include "freshen/core/wizard_config.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintUsage(const std::string& programPath)
{
    std::cout
        << "Usage: freshen [-f:FILE] [-a=NAME] [-v=VERSION] [-p=ADDRESS] [-r=REMARKS] [-s]\n"
           "Checks whether a newer release of a program is published in its PAD file, and\n"
           "downloads it into a folder you pick.\n"
           "\n"
           "  -f:FILE     read the [Freshen] section of this INI file, looked up in the\n"
           "              current folder, then in freshen's own folder\n"
           "  -a=NAME     name of the program to update\n"
           "  -v=VERSION  installed version: a version such as 1.2.3, or a file that\n"
           "              carries its version\n"
           "  -p=ADDRESS  address of the program's PAD file\n"
           "  -r=REMARKS  extra update instructions, shown after a download\n"
           "  -s          silent: show nothing unless a newer version is found\n"
           "  --help      show this help\n"
           "  --version   show freshen's version\n"
           "\n"
           "Switch prefixes ignore letter case; the value is everything after the prefix.\n"
           "The settings come first from "
        << text::TerminalText(freshen::DefaultIniFile(programPath), text::kTerminalMessageChars)
        << ",\n"
           "then from the switches in their order. Without that file and without switches,\n"
           "freshen checks for a newer release of itself.\n"
           "\n"
           "Exit codes:\n"
           "  0    up to date (silent), a window that was closed, or a missing name, version\n"
           "       or PAD address\n"
           "  3    a newer version was found (or a window was asked for) but there is no\n"
           "       display to show the wizard on\n"
           "  4    a step failed with an error and there is no display to show it on\n"
           "  252  silent: the PAD file lacks the version or the download address\n"
           "  253  silent: the PAD file could not be downloaded\n"
           "  254  silent: no Internet connection\n";
}

// Without a display the wizard still checks silently; it is then made on the minimal
// platform, so the steps run the same way and only the showing of the window is refused.
// That platform loads no fonts, which makes a silent check from cron or a script a fifth
// faster than the offscreen one; the window is never shown there, so nothing is drawn.
bool HasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A run without a display has no desktop session, and Qt notes that the session's runtime
// folder is missing. A silent check from cron or a script must keep its standard error for
// what freshen itself reports, so those notes are dropped; every other message passes.
QtMessageHandler g_defaultHandler = nullptr;

void WithoutSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    // The shell has already split the command line and removed its quotes, so the
    // parameters are used as they stand.
    const std::vector<std::string> parameters(argv + 1, argv + argc);
    const std::string programPath = platform::GetExecutablePath();
    for (const std::string& parameter : parameters) {
        if (parameter == "--help") {
            PrintUsage(programPath);
            return 0;
        }
        if (parameter == "--version") {
            std::cout << "freshen " LANSCOUT_VERSION "\n";
            return 0;
        }
    }

    if (!HasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "minimal");
        g_defaultHandler = qInstallMessageHandler(WithoutSessionNotes);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Freshen"));
    const QString platform = QGuiApplication::platformName();

    freshen::WizardStart start;
    start.parameters = parameters;
    start.programPath = programPath;
    start.headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    freshen::WizardWindow window(std::move(start));
    window.FormCreate();
    if (window.Ended())
        return window.ExitCode();
    QApplication::exec();
    return window.ExitCode();
}
