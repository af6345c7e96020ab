#pragma once

#include <QFile>
#include <QString>

namespace trevano {

// Opens an existing path only when it is a regular file. Opening a FIFO blocks until
// a writer comes, and a device may never end: the check is made on the opened file
// itself (opened without blocking), so a path swapped after a look cannot slip through.
class RegularFile {
public:
    // On failure `reason` says why ("it is not a regular file", "No such file or
    // directory", …) and the file stays closed.
    static bool openForReading(QFile& file, const QString& path, QString& reason);
    // Reading and writing in place: the file is neither created nor truncated.
    static bool openForUpdate(QFile& file, const QString& path, QString& reason);

private:
    static bool open(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& reason);
};

} // namespace trevano
