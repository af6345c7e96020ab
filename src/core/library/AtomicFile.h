#pragma once

#include <QByteArray>
#include <QString>

namespace trevano {

// Writes a whole file through a temporary file in the same folder and a rename, so
// readers see either the earlier file or the complete new one. Throws TrackFileError.
class AtomicFile {
public:
    static void write(const QString& path, const QByteArray& contents);
};

} // namespace trevano
