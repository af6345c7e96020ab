#include "TrackExportCommand.h"

#include "LibraryToRead.h"

#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/library/TrackFileError.h"

#include <QTextStream>

namespace trevano::cli {

int runTrackExport(const char* command, const QStringList& arguments,
                   const std::function<void(const QList<RecordingTrack>&, const QString&)>& save) {
    QTextStream err(stderr);
    QString database_path;
    QString output_path;
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--db"))
            database_path = arguments[i + 1];
        else if (arguments[i] == QLatin1String("-o"))
            output_path = arguments[i + 1];
    }
    if (database_path.isEmpty() || output_path.isEmpty() || arguments.size() != 4) {
        err << "usage: trevano-cli " << command << " --db PATH -o FILE\n";
        return 2;
    }
    try {
        std::optional<Library> library = openLibraryToRead(database_path, err);
        if (!library)
            return 1;
        const QList<RecordingTrack> tracks =
            library->requireLibraryTables() ? library->tracks() : QList<RecordingTrack>{};
        if (tracks.isEmpty()) {
            err << "There are no rows in the database (no GPS fix in " << database_path << "); "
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

} // namespace trevano::cli
