#include "app/Main.h"
#include "app/Signals.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    quillbrook::PlatformStartWatch watch;
    QApplication application(argc, argv);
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
