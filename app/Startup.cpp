#include "Startup.h"

#include "ErrorBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QResource>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

namespace {

// What the watch holds back: messages of the platform plugins' categories
// ("qt.qpa.xcb: could not connect to display :5"), each with its context.
struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
QList<HeldMessage>* heldMessages = nullptr;
QtMessageHandler handlerBeforeWatch = nullptr;

void WatchPlatformStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool platform =
        context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0;
    if (type == QtFatalMsg) {
        // Qt's own fatal message names every plugin and advises
        // reinstalling; the first complaint of the platform says why.
        QString why = text.section(QLatin1Char('\n'), 0, 0);
        for (const HeldMessage& held : *heldMessages) {
            if (held.category.startsWith(QLatin1String("qt.qpa."))) {
                why = held.text;
                break;
            }
        }
        std::fprintf(stderr, "quillbrook: cannot show its window: %s\n", qPrintable(why.trimmed()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (platform) {
        heldMessages->append({type, QString::fromLatin1(context.category), text});
        return;
    }
    if (handlerBeforeWatch != nullptr) {
        handlerBeforeWatch(type, context, text);
    }
}

// The folder that holds the running program, asked of the system: Qt knows
// it only once the application object exists. Canonical, as Qt compares
// folders; empty when the system does not say.
QString ProgramFolder() {
#ifdef Q_OS_WIN
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Windows paths end at 32,767 characters.
        if (path.size() > 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    const QString file = QDir::fromNativeSeparators(QString::fromStdWString(path));
#else
    const QString file = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
    if (file.isEmpty()) {
        return {};
    }
    return QFileInfo(file).absoluteDir().canonicalPath();
}

} // namespace

QStringList PinPluginFolders() {
    const QString program = ProgramFolder();
#ifdef Q_OS_WIN
    const QString plugins = program;
#else
    const QString plugins = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
#endif
    // An empty entry would stand for the working folder.
    QStringList folders;
    if (!plugins.isEmpty()) {
        folders.append(plugins);
    }
    // One more folder the platform and theme plugins are looked for in.
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
#ifdef Q_OS_WIN
    qunsetenv("QT_PLUGIN_PATH");
    QCoreApplication::setLibraryPaths(folders);
#else
    // Constructing the application object finds Qt's folders anew, the
    // program's own among them, and lays this list over them: a folder Qt
    // had found before the list was set and the list leaves out stays out,
    // one found only afterwards stays in. The program's folder, no plugin
    // folder here, must therefore be among those found before; the variable
    // is the one way Qt takes a folder that early, and it is gone before the
    // object is made.
    if (!program.isEmpty()) {
        qputenv("QT_PLUGIN_PATH", QFile::encodeName(program));
    }
    QCoreApplication::setLibraryPaths(folders);
    qunsetenv("QT_PLUGIN_PATH");
#endif
    return folders;
}

PlatformStartWatch::PlatformStartWatch() {
    heldMessages = new QList<HeldMessage>;
    previous_ = qInstallMessageHandler(WatchPlatformStart);
    handlerBeforeWatch = previous_;
}

PlatformStartWatch::~PlatformStartWatch() {
    Started();
}

void PlatformStartWatch::Started() {
    if (!watching_) {
        return;
    }
    watching_ = false;
    qInstallMessageHandler(previous_);
    const QList<HeldMessage> held = std::move(*heldMessages);
    delete heldMessages;
    heldMessages = nullptr;
    for (const HeldMessage& message : held) {
        const QByteArray category = message.category.toLatin1();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        if (previous_ != nullptr) {
            previous_(message.type, context, message.text);
        }
    }
}

QString StyleResource(const QString& styleName) {
    return QStringLiteral(":/styles/%1.qss").arg(styleName);
}

void RegisterTahoma() {
#ifndef Q_OS_WIN
    // Only the regular face: nothing in the window or its boxes is bold.
    const QString file = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(file)) {
        QFontDatabase::addApplicationFont(file);
    }
#endif
}

QIcon ApplicationIcon() {
    LoadResources();
    QIcon icon;
    // Each size is its PNG's pixels, unpacked (8-bit RGBA, rows top to
    // bottom) and stored uncompressed, so the images are taken straight from
    // the program's memory instead of being decoded at every start.
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128}) {
        const QResource pixels(QStringLiteral(":/icons/quillbrook-%1.rgba").arg(size));
        if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
            pixels.size() != qint64(size) * size * 4) {
            continue;
        }
        const QImage image(pixels.data(), size, size, size * 4, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image));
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
