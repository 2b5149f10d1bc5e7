#include "Startup.h"

#include "ErrorBox.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

// The resources are compiled into a static library, so nothing would pull
// them into a program unless something refers to their registration.
static void LoadResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(quillbrook);
        return true;
    }();
    (void)loaded;
}

namespace quillbrook {

QString StyleResource(const QString& styleName) {
    return QStringLiteral(":/styles/%1.qss").arg(styleName);
}

void RegisterTahoma() {
#ifndef Q_OS_WIN
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        if (QFile::exists(QString::fromLatin1(file))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
    }
#endif
}

QIcon ApplicationIcon() {
    LoadResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128}) {
        icon.addFile(QStringLiteral(":/icons/quillbrook-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

bool ApplyStyle(const QString& styleName, const QString& resource) {
    LoadResources();
    QFile sheet(resource);
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Error"),
                     QStringLiteral("Style '%1' not found").arg(styleName), QMessageBox::Close);
        box.exec();
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

} // namespace quillbrook
