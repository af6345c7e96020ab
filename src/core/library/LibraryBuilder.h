#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace trevano {

// One checked row of the file list, as the build reads it.
struct BuildEntry {
    QString name;      // file name
    QString folder;    // no trailing separator
    QDateTime time;    // local last-write time
    QString size_text; // decimal digits
};

// The data-track records of one recording file, kind byte first, in sample order.
struct SampleRecords {
    bool readable = true;
    QString error; // why the file could not be read
    QList<QByteArray> records;
    qint64 bytes_read = 0; // for the progress note and the benchmarks
};
using SampleRecordReader = std::function<SampleRecords(const QString& file_path)>;

struct BuildResult {
    enum class Outcome { Built, NothingToBuild };
    Outcome outcome = Outcome::Built;
    int recordings = 0;
    qint64 samples = 0;          // file_data rows written
    qint64 unusable_samples = 0; // records that stored nothing (invalid fix, other kinds, bad numbers)
    qint64 bytes_read = 0;
};

// A build that failed: the library keeps its previous content. The message names the
// recording and the reason.
class LibraryBuildError : public std::runtime_error {
public:
    explicit LibraryBuildError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// Rebuilds blackbox.db from the checked recordings. Emptying both tables and every
// insert run in one transaction, so a build that fails part-way (a name listed twice,
// an unreadable file, a full disk) leaves the previous library exactly as it was.
class LibraryBuilder {
public:
    // (recordings done, recordings to do, name of the recording about to be read)
    using Progress = std::function<void(int done, int total, const QString& name)>;

    explicit LibraryBuilder(SampleRecordReader reader);

    // With no entries the library is emptied and NothingToBuild returned.
    BuildResult build(const QString& database_path, const QList<BuildEntry>& entries,
                      const Progress& progress = {}) const;

private:
    SampleRecordReader reader_;
};

} // namespace trevano
