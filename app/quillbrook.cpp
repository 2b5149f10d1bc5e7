#include "app/Main.h"
#include "app/Signals.h"
#include "app/Startup.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    quillbrook::PlatformStartWatch watch;
    const QStringList pluginFolders = quillbrook::PinPluginFolders();
    QApplication application(argc, argv);
    // Constructing the object laid the pinned folders over those Qt found
    // itself; set again, they alone count for the plugins loaded from here
    // on (styles, image formats).
    QCoreApplication::setLibraryPaths(pluginFolders);
    watch.Started();
    quillbrook::CloseWindowsOnTerminationSignals();
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLBROOK_VERSION));
    QApplication::setWindowIcon(quillbrook::ApplicationIcon());
    quillbrook::RegisterTahoma();

    // The window is a top-level one of its own, so it is the program's
    // taskbar entry; the style comes before it so it is built in that look.
    quillbrook::ApplyStyle(quillbrook::kStyleName,
                           quillbrook::StyleResource(quillbrook::kStyleName));

    TForm1 form;
    form.show();
    return application.exec();
}
