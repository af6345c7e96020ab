#include "TrevanoVersion.h"
#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "app/ViewerCommandLine.h"
#include "core/common/ProgramDataFile.h"
#include "gui/common/NetworkAvailability.h"
#include "gui/common/QtUserDialogs.h"
#include "gui/common/SkinLibrary.h"
#include "help/HelpRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

// TREVANO_STARTUP_MARKS=1 prints how long each step of start-up took, from the start of
// main() (the dynamic loader's work before it: LD_DEBUG=statistics).
class StartupMarks {
public:
    StartupMarks()
        : enabled_(std::getenv("TREVANO_STARTUP_MARKS") != nullptr) {
        timer_.start();
    }
    void mark(const char* step) const {
        if (enabled_)
            std::fprintf(stderr, "trevano start-up: %7.1f ms %s\n", timer_.nsecsElapsed() / 1e6, step);
    }

private:
    bool enabled_;
    QElapsedTimer timer_;
};

} // namespace

int main(int argc, char* argv[]) {
    // --help, --version and the build's requests for the manual page and the completion are
    // answered before any window exists (no display is needed for them).
    if (argc > 1)
        if (const auto exit_code = trevano::HelpRequest::answer(trevano::ViewerCommandLine::help(),
                                                                QString::fromLocal8Bit(argv[1])))
            return *exit_code;
    const StartupMarks marks;
    // Every thread that allocates gets a glibc arena of its own by default (up to eight
    // per processor), and each keeps freed memory of its own; the player's threads (a
    // demuxer, decoder threads and a renderer per view) made that about 5 to 10 MB of
    // a pair's playing. Two arenas cost no measurable processor time here. Set before
    // any thread starts.
    mallopt(M_ARENA_MAX, 2);
    QApplication app(argc, argv);
    marks.mark("application");
    QApplication::setApplicationName(QStringLiteral("Trevano"));
    QApplication::setApplicationVersion(QLatin1String(trevano::kVersion));

    trevano::QtUserDialogs dialogs;
    trevano::ProgramWindows windows(trevano::MainWindowServices{
        dialogs,
        // Installed: <prefix>/share/trevano/ seen from <prefix>/bin; in a build tree: beside the program.
        trevano::ProgramDataFile::path(QCoreApplication::applicationDirPath(),
                                       QStringLiteral(TREVANO_DATA_FROM_PROGRAM),
                                       QLatin1String(trevano::SkinLibrary::kBundleFileName)),
        &trevano::NetworkAvailability::isConnectionAlive,
    });
    marks.mark("windows created");
    windows.main().show();
    marks.mark("main window shown");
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
    marks.mark("command line handled");
    QTimer::singleShot(0, &app, [&marks] { marks.mark("event loop running"); });
    // For measuring start-up: leave as soon as the shown window has been painted.
    if (QCoreApplication::arguments().contains(QLatin1String("--exit-when-shown")))
        QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
