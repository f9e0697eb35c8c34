#include "lsc/app/run_window.h"

#include "lsc/app/main_window.h"
#include "lsc/core/product_names.h"

#include <QApplication>

namespace lsc {

int RunWindow(int argc, char** argv, const Switches& switches, std::chrono::milliseconds minute)
{
    QApplication app(argc, argv);
    // The title of the application's message boxes. The display name stays unset, so Qt adds
    // nothing to the window's caption "LSC".
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    // The desktop matches the window to the installed lanscout.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("lanscout"));
    // Only closing the main window ends the program, never the last box that closed while
    // the window was hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    MainWindow window(switches, minute);
    window.FormCreate();
    return QApplication::exec();
}

} // namespace lsc
