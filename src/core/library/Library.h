#pragma once

#include "core/library/DatabaseError.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecording.h"
#include "core/library/RecordingTrack.h"
#include "core/library/SearchCriteria.h"
#include "core/reports/EcoReportFigures.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace trevano {

// The library blackbox.db: the one owner of the file. It opens the file, knows its
// schema, builds it (MakeDB), searches it, reads the GPS tracks for the KML and GPX
// exports and the figures of the ECO Drive Report. Everything comes back as values;
// every failure is a DatabaseError whose message gives the reason in words (a sentence
// naming the file when it is damaged, read-only or in use). Every value is bound.
class Library {
public:
    // Called before each recording is read: (index, count).
    using Progress = std::function<void(int index, int count)>;

    // Opens an existing library; never creates the file.
    static Library open(const QString& database_path);
    // Opens the file, creating it when it is missing, and leaves both tables empty
    // (created when missing). A library with nothing in it yet.
    static Library createEmpty(const QString& database_path);
    // Rebuilds the library from the checked recordings (see LibraryBuilder: the old
    // library stays as it was unless something was read). Throws LibraryBuildError.
    static BuildResult build(const QString& database_path, const QList<BuildEntry>& entries,
                             const SampleRecordReader& reader, const LibraryBuilder::Progress& progress = {});

    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    ~Library();

    QString path() const;

    // Both tables are there (whatever their columns).
    bool hasTables();
    // False when the file holds no table at all (a new, empty file). Throws DatabaseError
    // (DatabaseProblem::Damaged, a sentence naming the file) when it holds tables that are
    // not the library's: another program's database, or the tables without their columns.
    bool requireLibraryTables();

    // The recordings the search form's conditions match, in the order the library
    // returns them.
    QList<LibraryRecording> search(const SearchCriteria& criteria);
    QList<LibraryRecording> allRecordings();
    // How many recordings (file_info rows) and samples (file_data rows) the library holds.
    int recordingCount();
    int sampleCount();

    // The GPS track of every recording that has at least one valid fix, in name order.
    QList<RecordingTrack> tracks(const Progress& progress = {});

    // Distinct names of the recordings that have G-sensor samples, in the order the
    // database groups them. Empty when the library has no file_data table.
    QStringList recordingsWithGSensor();
    // Every recording's ECO Drive figures, the sums and the totals.
    EcoReportFigures ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                const Progress& progress = {});

    // An ECO threshold as the report writes it and compares with it: the shortest
    // decimal text with "." (whatever the locale), and the value that text stands for.
    static QString ecoThresholdText(double threshold_g);
    static double ecoComparedThreshold(double threshold_g);

private:
    struct Connection;
    explicit Library(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

} // namespace trevano
