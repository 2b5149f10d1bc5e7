// The least a Qt Widgets program can do at start: an empty top-level window
// of the main window's size. Start-up figures are read against this one.
// Built with QUILLBROOK_FLOOR_TEXT, the window also shows one line of text in
// the program's Tahoma: the price of any text at all (fontconfig's set-up,
// the font database, one font and its glyphs), which the empty window leaves
// out.
#include <QApplication>
#include <QWidget>

#ifdef QUILLBROOK_FLOOR_TEXT
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#endif

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(527, 594);
#ifdef QUILLBROOK_FLOOR_TEXT
    const QString tahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(tahoma)) {
        QFontDatabase::addApplicationFont(tahoma);
    }
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    window.setFont(font);
    QLabel line(QStringLiteral("Specify given names:"), &window);
    line.move(24, 24);
#endif
    window.show();
    return application.exec();
}
