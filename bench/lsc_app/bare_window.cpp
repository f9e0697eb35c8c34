// The reference of the start-up benchmark: a bare QMainWindow of the main window's size, shown
// until the program is ended.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(600, 400);
    window.show();
    return QApplication::exec();
}
