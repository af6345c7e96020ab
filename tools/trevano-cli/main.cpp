#include "Commands.h"

#include "core/library/LibraryLocation.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

namespace trevano::cli {

// Declarations of the commands; each lives in its own Command*.cpp file.
int runMkdemo(const QStringList& arguments);
int runSensors(const QStringList& arguments);
int runProbe(const QStringList& arguments);
int runTelemetry(const QStringList& arguments);
int runIndex(const QStringList& arguments);
int runSearch(const QStringList& arguments);
int runKml(const QStringList& arguments);
int runGpx(const QStringList& arguments);
int runConfig(const QStringList& arguments);
int runEco(const QStringList& arguments);
int runMap(const QStringList& arguments);
int runScan(const QStringList& arguments);
int runExport(const QStringList& arguments);
// The eco and map commands draw charts, pages and maps, which takes a GUI application object.
std::unique_ptr<QCoreApplication> makeDrawingApplication(int& argc, char** argv);

namespace {

const Command kCommands[] = {
    {"mkdemo",
     "mkdemo DIR [--count N] [--seconds S] [--single-file] [--one-drive] [--front WxH] [--rear WxH] "
     "[--noise 0-64] write a demo library",
     &runMkdemo},
    {"index", "index DIR [--db PATH]", &runIndex},
    {"search",
     "search --db PATH [--kinds normal,event,manual,parking] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
     "[--g X,Y,Z] [--speed S] [--layout NAME] [--views 1|2|3|4+]",
     &runSearch},
    {"kml", "kml --db PATH -o FILE | kml --trip N [--gap-s S] CARDFOLDER FILE (one trip of a card)", &runKml},
    {"gpx", "gpx --db PATH -o FILE | gpx --trip N [--gap-s S] CARDFOLDER FILE (one trip of a card)", &runGpx},
    {"sensors", "sensors FILE [--single-file] [--timeline] print the sensor samples (or GPS timeline) as CSV",
     &runSensors},
    {"probe", "probe FILE [--single-file] print key=value facts about a recording's tracks and sensor data",
     &runProbe},
    {"telemetry",
     "telemetry FILE [--gpx] print the GPS fixes, acceleration and a car's own signals of any camera's "
     "recording as CSV (or GPX)",
     &runTelemetry},
    {"config", "config show FILE | config set FILE KEY=VALUE... recorder configuration file", &runConfig},
    {"eco",
     "eco --db PATH [--thresholds X,Y,Z] [--plate T] [--driver T] [--remark T] [--xlsx FILE] [--pdf FILE]",
     &runEco},
    {"map",
     "map FILE -o PNG [--size WxH] [--zoom Z] [--mbtiles FILE] [--tile-url TEMPLATE] [--fetch] draw the "
     "recording's GPS track on a map picture",
     &runMap},
    {"scan",
     "scan FOLDER [--json] [--gap-s N] list the recordings on a camera's card (any make), their views and "
     "trips",
     &runScan},
    {"export",
     "export FILE|FOLDER --from T --to T [--layout each|side|pip] [--overlay] [--exact] "
     "[--blur faces,plates] [--no-sound] [--trip N] -o OUT cut a clip of a recording or of a folder's "
     "trip N (T in seconds or HH:MM:SS.mmm)",
     &runExport},
};

void printUsage(FILE* stream) {
    QTextStream out(stream);
    out << "usage: trevano-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const auto& command : kCommands)
        out << "  " << command.usage << "\n";
    // The commands take the library path explicitly; this is where the viewer keeps its own.
    out << "\nthe viewer's library: " << LibraryLocation::databasePath()
        << "\nthe viewer's Road Track export: " << LibraryLocation::tracePath()
        << "\n(index writes blackbox.db in the current folder unless --db PATH is given)\n";
}

} // namespace

const Command* findCommand(const QString& name) {
    for (const auto& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

} // namespace trevano::cli

int main(int argc, char* argv[]) {
    // Commands that draw text and maps (reports, maps, a clip's overlay) need fonts.
    const auto asks = [&](const char* word) {
        for (int i = 2; i < argc; ++i)
            if (std::strcmp(argv[i], word) == 0)
                return true;
        return false;
    };
    const bool draws = argc > 1 && (std::strcmp(argv[1], "eco") == 0 || std::strcmp(argv[1], "map") == 0 ||
                                    (std::strcmp(argv[1], "export") == 0 && asks("--overlay")));
    const std::unique_ptr<QCoreApplication> app = draws ? trevano::cli::makeDrawingApplication(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trevano-cli"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h")) {
        trevano::cli::printUsage(arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString name = arguments.takeFirst();
    const auto* command = trevano::cli::findCommand(name);
    if (!command) {
        QTextStream(stderr) << "trevano-cli: unknown command '" << name << "'\n";
        trevano::cli::printUsage(stderr);
        return 2;
    }
    return command->run(arguments);
}
