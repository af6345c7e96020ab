#pragma once

#include <QList>
#include <QString>

namespace trevano::test {

// What a reader of a damaged file may do with it.
enum class DamageOutcome {
    Readable,   // a good recording (odd name at most): indexed and played like any other
    MayBeRead,  // parts of it may still be read; the rest must be refused cleanly
    Unreadable, // nothing can be read from it: every reader refuses it with a reason
};

struct DamagedRecording {
    QString label; // what was done to the file
    QString path;  // absolute path
    DamageOutcome outcome = DamageOutcome::MayBeRead;
    bool listed = true; // whether a folder scan lists it (a 0-byte file or a folder is not)
};

// A card's worth of damaged recordings, made at test time from recordings written by the
// project's own recording writer and then cut, overwritten or renamed the way pulled
// cards, power losses and foreign recorders leave them. Every file is small (one second
// of 160x120 video), so a reader that loops or allocates by a damaged count shows it.
class DamagedRecordingCorpus {
public:
    // Writes every case into folder (created if missing). On failure returns an empty
    // list and sets *error.
    static QList<DamagedRecording> write(const QString& folder, QString* error);

    // The number of G-sensor and GPS samples of every good recording of the corpus, and
    // of those the valid fixes.
    static constexpr int kGoodGSensorSamples = 10;
    static constexpr int kGoodGpsSamples = 1;
};

} // namespace trevano::test
