#pragma once

#include <QByteArray>
#include <QString>

namespace trevano {

// The one way every save (configuration, tracks, workbooks, reports, pictures) replaces
// a file: the whole contents go to a temporary file in the same folder, every write,
// the flush to the disk and the close are checked, and only then does a rename put the
// new file in place. Readers see either the earlier file or the complete new one; on
// any failure the earlier file is left byte for byte as it was and the temporary file
// is removed. A replaced file keeps its permissions and, where the user may give them,
// its owner and group (a save as root leaves the user's file the user's).
class AtomicFile {
public:
    enum class Outcome {
        Saved,
        // No temporary file could be made beside the target (a read-only folder, say);
        // nothing was written. The caller may still have a way to write in place.
        NoTemporaryFile,
        Failed,
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString reason; // why it failed, for a message that names the file
        bool saved() const { return outcome == Outcome::Saved; }
    };

    static Result save(const QString& path, const QByteArray& contents);

    // The same, throwing TrackFileError("Cannot write PATH: REASON") on failure.
    static void write(const QString& path, const QByteArray& contents);

    // What a failed system call's error number means to the user: "the disk is full"
    // for ENOSPC, the system's own text for anything else.
    static QString reasonFor(int error_number);

    // For tests: every save from now on fails with this error number once `after_bytes`
    // bytes of the new contents are written, as a full disk would. 0 restores the normal
    // behaviour.
    static void failWritesForTesting(int error_number, qint64 after_bytes = 0);
};

} // namespace trevano
