#pragma once

#include <QFile>
#include <QString>

namespace trevano {

// Opens an existing path only when it is a regular file. Opening a FIFO blocks until
// a writer comes, and a device may never end: the check is made on the opened file
// itself (opened without blocking), so a path swapped after a look cannot slip through.
class RegularFile {
public:
    // Why an open failed, for callers that word it their own way.
    enum class Failure { None, Missing, Folder, NotRegular, Other };

    // On failure `reason` says why ("it is not a regular file", "No such file or
    // directory", …) and the file stays closed.
    static bool openForReading(QFile& file, const QString& path, QString& reason);
    // Reading and writing in place: the file is neither created nor truncated.
    static bool openForUpdate(QFile& file, const QString& path, QString& reason);
    // The general form: `mode` may add flags such as Unbuffered; the kind of failure
    // is returned, None on success.
    static Failure open(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& reason);
};

} // namespace trevano
