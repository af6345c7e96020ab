#include "TrackExportCommand.h"

#include "LibraryToRead.h"

#include "core/card/CardTripScanner.h"
#include "core/common/DisplayName.h"
#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/library/TrackFileError.h"
#include "core/library/TripTrackReader.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QTextStream>

#include <cmath>
#include <optional>

namespace trevano::cli {

namespace {

struct TripArguments {
    int trip = 0;
    CardTripOptions trips;
    QString card_folder;
    QString output_path;
};

void tripUsage(QTextStream& err, const char* command) {
    err << "usage: trevano-cli " << command << " --trip N [--gap-s S] CARDFOLDER FILE\n";
}

// Exit code 2 and a message for arguments that do not name one trip and a file.
std::optional<int> parseTrip(const char* command, const QStringList& arguments, TripArguments& args,
                             QTextStream& err) {
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--trip")) {
            bool ok = false;
            args.trip = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || args.trip < 1) {
                err << "trevano-cli " << command << ": --trip takes a trip number, 1 or more, as scan "
                    << "prints it\n";
                return 2;
            }
        } else if (a == QLatin1String("--gap-s")) {
            bool ok = false;
            const double gap_s = i + 1 < arguments.size() ? arguments.at(++i).toDouble(&ok) : 0.0;
            if (!ok || !std::isfinite(gap_s) || gap_s < 0) {
                err << "trevano-cli " << command << ": --gap-s takes a number of seconds, 0 or more\n";
                return 2;
            }
            args.trips.gap_s = gap_s;
        } else if (a.startsWith(QLatin1String("--")) || positional.size() == 2) {
            err << "trevano-cli " << command << ": unexpected argument '" << DisplayName::singleLine(a)
                << "'\n";
            tripUsage(err, command);
            return 2;
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2) {
        tripUsage(err, command);
        return 2;
    }
    args.card_folder = positional.at(0);
    args.output_path = positional.at(1);
    return std::nullopt;
}

int runTripExport(const char* command, const QStringList& arguments, const TripSave& save_trip) {
    QTextStream err(stderr);
    TripArguments args;
    if (const std::optional<int> exit_code = parseTrip(command, arguments, args, err))
        return *exit_code;
    const QString folder_text = DisplayName::singleLine(args.card_folder);
    const QString output_text = DisplayName::singleLine(args.output_path);
    const CardRecordingList card = CardTripScanner().scan(args.card_folder, args.trips);
    if (!card.error.isEmpty()) {
        err << "trevano-cli " << command << ": cannot read " << folder_text << ": " << card.error << "\n";
        return 1;
    }
    if (args.trip > card.trip_count) {
        err << "trevano-cli " << command << ": there is no trip " << args.trip << " on " << folder_text;
        if (card.trip_count == 0)
            err << " (it holds no recording of any known camera)";
        else
            err << " (its trips are 1 to " << card.trip_count << ", as scan lists them)";
        err << "; " << output_text << " was not written\n";
        return 2;
    }
    const TripTrackReading reading = TripTrackReader(TelemetryReaderRegistry::standard())
                                         .read(args.card_folder, card.recordings, args.trip);
    for (const QString& unreadable : reading.unreadable)
        err << "trevano-cli " << command << ": left out " << DisplayName::singleLine(unreadable) << "\n";
    const qsizetype points = reading.track.pointCount();
    if (points == 0) {
        err << "trevano-cli " << command << ": trip " << args.trip << " on " << folder_text
            << " holds no GPS fix; " << output_text << " was not written\n";
        return 1;
    }
    try {
        save_trip(reading.track, args.output_path);
    } catch (const TrackFileError& error) {
        err << "trevano-cli " << command << ": " << DisplayName::singleLine(error.message()) << "\n";
        return 1;
    }
    QTextStream(stdout) << "trip " << args.trip << ": " << reading.track.segments.size() << " segments, "
                        << points << " points\n";
    return 0;
}

int runLibraryExport(const char* command, const QStringList& arguments, const TracksSave& save) {
    QTextStream err(stderr);
    QString database_path;
    QString output_path;
    QStringList vehicles;
    bool understood = arguments.size() % 2 == 0;
    for (int i = 0; understood && i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--db"))
            database_path = arguments[i + 1];
        else if (arguments[i] == QLatin1String("-o"))
            output_path = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--vehicle") && !arguments[i + 1].trimmed().isEmpty())
            vehicles << arguments[i + 1];
        else
            understood = false;
    }
    if (database_path.isEmpty() || output_path.isEmpty() || !understood) {
        err << "usage: trevano-cli " << command << " --db PATH|URL [--vehicle NAME]... -o FILE\n";
        tripUsage(err, command);
        return 2;
    }
    try {
        std::optional<Library> library = openLibraryToRead(database_path, err);
        if (!library)
            return 1;
        const QList<RecordingTrack> tracks =
            library->requireLibraryTables() ? library->tracks(vehicles) : QList<RecordingTrack>{};
        if (tracks.isEmpty()) {
            err << "There are no rows in the database (no GPS fix in " << library->address().displayText()
                << (vehicles.isEmpty() ? QString() : QStringLiteral(" of those vehicles")) << "); "
                << output_path << " was not written.\n";
            return 1;
        }
        save(tracks, output_path);
        QTextStream(stdout) << "tracks: " << tracks.size() << "\n";
        return 0;
    } catch (const DatabaseError& error) {
        err << "trevano-cli " << command << ": " << error.message() << "\n";
    } catch (const TrackFileError& error) {
        err << "trevano-cli " << command << ": " << error.message() << "\n";
    }
    return 1;
}

} // namespace

int runTrackExport(const char* command, const QStringList& arguments, const TracksSave& save,
                   const TripSave& save_trip) {
    if (arguments.contains(QLatin1String("--trip")))
        return runTripExport(command, arguments, save_trip);
    return runLibraryExport(command, arguments, save);
}

} // namespace trevano::cli
