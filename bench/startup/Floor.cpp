// The least a Qt Widgets program can do at start: an empty top-level window
// of the main window's size. Start-up figures are read against this one.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(527, 594);
    window.show();
    return application.exec();
}
