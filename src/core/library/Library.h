#pragma once

#include "core/library/DatabaseError.h"
#include "core/library/LibraryAddress.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryPathMap.h"
#include "core/library/LibraryRecording.h"
#include "core/library/RecordingTrack.h"
#include "core/library/SearchCriteria.h"
#include "core/reports/EcoReportFigures.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace trevano {

class LibraryStore;

// How a build adds to a library.
struct BuildOptions {
    // The vehicle whose card it is: required for a library on a server (each recording
    // belongs to one); a file keeps it as every recording's vehicle, or none.
    QString vehicle;
    // This computer's folders as the library keeps them (see LibraryPathMap).
    LibraryPathMap path_map;
    // What counts as a driving event: the build finds each recording's events with these
    // settings and keeps them for the searches by event. Nothing: no events are looked for
    // (the library then keeps none).
    std::optional<EventDetectionSettings> event_detection = EventDetectionSettings{};
};

// The library: the one owner of its store, which the address picks. A path names the
// file blackbox.db (the embedded library, as always: MakeDB rebuilds it from the checked
// recordings); postgresql://[user@]host[:port]/dbname names a library on a PostgreSQL +
// PostGIS server, which many computers add to and search at once (a build adds the
// card's recordings under a vehicle and never wipes). Both answer the same questions: the
// search (with vehicles, a GPS time range and a place), the GPS tracks for the KML and GPX
// exports, the ECO Drive Report's figures, the vehicles. Everything comes back as values;
// every failure is a DatabaseError whose message gives the reason in words (a sentence
// naming the file or the server, never a password). Every value is bound.
class Library {
public:
    // Called before each recording is read: (index, count).
    using Progress = std::function<void(int index, int count)>;

    // Opens an existing library; never creates the file (nor a server's tables).
    static Library open(const QString& library_address);
    // Opens the file, creating it when it is missing, and leaves both tables empty
    // (created when missing). A library with nothing in it yet. Files only: a server's
    // library is never emptied by the program (DatabaseError).
    static Library createEmpty(const QString& database_path);
    // Rebuilds the file from the checked recordings (see LibraryBuilder: the old library
    // stays as it was unless something was read), or adds them to a server's library (see
    // ServerIngest). Throws LibraryBuildError.
    static BuildResult build(const QString& library_address, const QList<BuildEntry>& entries,
                             const SampleRecordReader& reader, const LibraryBuilder::Progress& progress = {});
    static BuildResult build(const QString& library_address, const QList<BuildEntry>& entries,
                             const SampleRecordReader& reader, const BuildOptions& options,
                             const LibraryBuilder::Progress& progress = {});

    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    ~Library();

    const LibraryAddress& address() const { return address_; }
    // The file's path, or the server's URL (which holds no password).
    QString path() const;

    // Both tables are there (whatever their columns); a server: the library's tables.
    bool hasTables();
    // False when the file holds no table at all (a new, empty file), or the server's
    // database no library yet. Throws DatabaseError (DatabaseProblem::Damaged, a sentence
    // naming the file) when it holds tables that are not the library's: another
    // program's database, or the tables without their columns.
    bool requireLibraryTables();

    // The recordings the search form's conditions match, in the order the library
    // returns them.
    QList<LibraryRecording> search(const SearchCriteria& criteria);
    QList<LibraryRecording> allRecordings();
    // How many recordings (file_info rows) and samples (file_data rows) the library holds.
    int recordingCount();
    int sampleCount();
    // The names of the vehicles whose recordings the library holds, sorted.
    QStringList vehicles();

    // The GPS track of every recording that has at least one valid fix, in name order;
    // only the given vehicles' where vehicles is not empty.
    QList<RecordingTrack> tracks(const Progress& progress = {});
    QList<RecordingTrack> tracks(const QStringList& vehicles, const Progress& progress = {});

    // Distinct names of the recordings that have G-sensor samples, in the order the
    // database groups them. Empty when the library has no file_data table.
    QStringList recordingsWithGSensor(const QStringList& vehicles = {});
    // Every recording's ECO Drive figures, the sums and the totals; only the given
    // vehicles' where vehicles is not empty.
    EcoReportFigures ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                const Progress& progress = {});
    EcoReportFigures ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                const QStringList& vehicles, const Progress& progress = {});

    // The telemetry shift (ms) the library keeps for the recording of a file on this
    // computer (found through the path map): 0 when it keeps none; nothing when the library
    // does not hold the file (the same name in another folder is another recording).
    std::optional<std::int32_t> telemetryShift(const QString& file_path);
    // Keeps a shift for the recording of that file, clamped to TelemetryShift's range
    // (0 forgets it); false, and nothing changed, when the library does not hold the file.
    // Throws DatabaseError when it cannot be kept.
    bool setTelemetryShift(const QString& file_path, std::int32_t shift_ms);

    // Where this computer finds the library's recordings (a server's paths point into a
    // shared folder each computer mounts where it likes).
    void setPathMap(const LibraryPathMap& path_map) { path_map_ = path_map; }
    const LibraryPathMap& pathMap() const { return path_map_; }
    // The recording's file on this computer, or a sentence naming the path tried.
    RecordingLocation locate(const LibraryRecording& recording) const;

    // An ECO threshold as the report writes it and compares with it: the shortest
    // decimal text with "." (whatever the locale), and the value that text stands for.
    static QString ecoThresholdText(double threshold_g);
    static double ecoComparedThreshold(double threshold_g);

private:
    Library(LibraryAddress address, std::unique_ptr<LibraryStore> store);

    LibraryAddress address_;
    std::unique_ptr<LibraryStore> store_;
    LibraryPathMap path_map_;
};

} // namespace trevano
