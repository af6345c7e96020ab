#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/common/NetworkAvailability.h"
#include "gui/common/QtUserDialogs.h"
#include "gui/common/SkinLibrary.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trevano"));
    QApplication::setApplicationVersion(QStringLiteral("1.7"));

    trevano::QtUserDialogs dialogs;
    trevano::ProgramWindows windows(trevano::MainWindowServices{
        dialogs,
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QLatin1String(trevano::SkinLibrary::kBundleFileName)),
        &trevano::NetworkAvailability::isConnectionAlive,
    });
    windows.main().show();
    // "trevano FILE" opens the file as File Open does; "trevano FOLDER" chooses that folder;
    // "trevano --trip FILE" plays the trip the file's recording belongs to.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--trip") && i + 1 < arguments.size()) {
            windows.controllers().openFromCommandLine(arguments[i + 1], trevano::CommandLineOpen::Trip);
            break;
        }
        if (!arguments[i].startsWith(QLatin1String("--"))) {
            windows.controllers().openFromCommandLine(arguments[i]);
            break;
        }
    }
    // For measuring start-up: leave as soon as the shown window has been painted.
    if (QCoreApplication::arguments().contains(QLatin1String("--exit-when-shown")))
        QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
