#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace quillbrook {

// From construction to Started(), a platform that cannot be reached when the
// application object is constructed (no display, say) ends the program with
// one line on standard error and status 1, instead of Qt's fatal message and
// the core dump of its abort. The platform plugins' own messages are held
// back meanwhile and passed on once the platform is up.
class PlatformStartWatch {
public:
    PlatformStartWatch();
    ~PlatformStartWatch();
    PlatformStartWatch(const PlatformStartWatch&) = delete;
    PlatformStartWatch& operator=(const PlatformStartWatch&) = delete;

    // The application object exists: hands on what was held back.
    void Started();

private:
    QtMessageHandler previous_;
    bool watching_ = true;
};

// The folders Qt may load its plugins from, fixed before the application
// object is made, as its platform plugin is loaded while it is: on Windows
// the program's own folder, where the packages put Qt's plugins; elsewhere
// the plugin folder of the system's Qt, and nowhere else: not the folder Qt
// would take as its prefix from where its DLL lies, not QT_PLUGIN_PATH or
// QT_QPA_PLATFORM_PLUGIN_PATH, whose relative entries stand for the working
// folder, the folder the names file came from, nor the program's own folder
// on Linux. Returns those folders, to be set again with
// QCoreApplication::setLibraryPaths() once the object exists, which then
// leaves none of the folders Qt finds itself.
QStringList PinPluginFolders();

// The visual style the program starts with, and where it travels.
inline constexpr const char* kStyleName = "Silver";
QString StyleResource(const QString& styleName);

// Makes the Tahoma that Wine's fonts put outside fontconfig's folders
// available to the program; elsewhere the system's own font stands in.
void RegisterTahoma();

// The application icon, one image for each size the desktop may ask for.
QIcon ApplicationIcon();

// Applies the style sheet held in `resource` to the whole application. When
// it is missing, says "Style '<styleName>' not found" in a box captioned
// "Error" and leaves Qt's default look in place; returns whether it applied.
bool ApplyStyle(const QString& styleName, const QString& resource);

} // namespace quillbrook
