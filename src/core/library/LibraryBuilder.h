#pragma once

#include "core/events/EventDetectionSettings.h"
#include "core/telemetry/Telemetry.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace trevano {

// One checked row of the file list, as the build reads it.
struct BuildEntry {
    QString name;      // file name
    QString folder;    // no trailing separator
    QDateTime time;    // local last-write time
    QString size_text; // decimal digits
};

// The telemetry of one recording file, whatever camera wrote it.
struct SampleRecords {
    bool readable = true;
    QString error; // why the file could not be read
    Telemetry telemetry;
    qint64 bytes_read = 0; // for the progress note and the benchmarks
};
using SampleRecordReader = std::function<SampleRecords(const QString& file_path)>;

// A checked recording the build left out because it could not be read.
struct SkippedRecording {
    QString name;   // file name
    QString folder; // no trailing separator
    QString reason;
};

struct BuildResult {
    // NothingToBuild: no entry was given. NothingRead: entries were given but none could be
    // read (all are in skipped, with the reason). In both cases the library is untouched.
    enum class Outcome { Built, NothingToBuild, NothingRead };
    Outcome outcome = Outcome::Built;
    int recordings = 0; // recordings added
    // A library on a server keeps what it holds: a recording it already holds (same
    // vehicle, path on the card, size and start) is not added again, and one whose file
    // changed replaces its old rows (counted in recordings too).
    int already_in_library = 0;
    int replaced = 0;
    qint64 samples = 0;          // file_data rows written
    qint64 unusable_samples = 0; // records that stored nothing (invalid fix, other kinds, bad numbers)
    qint64 driving_events = 0;   // events found in the recordings added and kept with them
    qint64 bytes_read = 0;
    QList<SkippedRecording> skipped; // in list order; they have no row in the library
    // Where a damaged library (or another program's database) found at the library's path
    // was moved before the build; empty when there was none.
    QString damaged_library_kept_as;
};

// A build that failed. The message names the recording and the reason. A file library
// keeps its previous content; a library on a server keeps every recording added before
// the failure (each is whole), and says so.
class LibraryBuildError : public std::runtime_error {
public:
    enum class Effect { LibraryUnchanged, SomeRecordingsAdded };

    explicit LibraryBuildError(const QString& message, Effect effect = Effect::LibraryUnchanged)
        : std::runtime_error(message.toStdString())
        , message_(message)
        , effect_(effect) {}
    QString message() const { return message_; }
    Effect effect() const { return effect_; }

private:
    QString message_;
    Effect effect_;
};

// Rebuilds blackbox.db from the checked recordings (a library on a server is added to
// instead: see ServerIngest). Emptying both tables and every
// insert run in one transaction, so a build that fails part-way (a full disk, the
// process killed) leaves the previous library exactly as it was; and the transaction is
// committed only when at least one recording was read, so a build over a card that was
// pulled out, an empty folder or an unreadable one never empties the library.
// A recording that cannot be read (a damaged card, a file cut short, a name that is not
// valid UTF-8) does not fail the build: it gets no row and is listed in the result with
// the reason. So does a second recording of a name already added from another folder
// (fname is the library's key).
// A file at the library's path that is damaged or not a library is moved aside to a
// dated name beside it and a new library is built; if that build fails or reads
// nothing, the file is put back.
class LibraryBuilder {
public:
    // (recordings done, recordings to do, name of the recording about to be read)
    using Progress = std::function<void(int done, int total, const QString& name)>;

    // vehicle: the name every recording of the build is kept under (the file's side table
    // recording_facts); empty for none. event_detection: the settings each recording's
    // driving events are found with (side table driving_event); nothing to find none.
    explicit LibraryBuilder(SampleRecordReader reader, QString vehicle = {},
                            std::optional<EventDetectionSettings> event_detection = EventDetectionSettings{});

    // With no entries the library is left as it was and NothingToBuild returned. Throws
    // LibraryBuildError with a sentence naming the file (read-only, cannot be moved aside).
    BuildResult build(const QString& database_path, const QList<BuildEntry>& entries,
                      const Progress& progress = {}) const;

private:
    SampleRecordReader reader_;
    QString vehicle_;
    std::optional<EventDetectionSettings> event_detection_;
};

} // namespace trevano
