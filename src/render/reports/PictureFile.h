#pragma once

#include <QString>

class QImage;

namespace trevano {

// Saves a picture through the one safe save: encoded in memory first, then written
// through a temporary file and renamed, every write checked. An earlier file of the
// same name stays as it was on any failure.
class PictureFile {
public:
    // Empty on success; otherwise the reason ("the disk is full", …) for a message that
    // names the file.
    static QString save(const QImage& picture, const QString& path, const char* format, int quality = -1);
};

} // namespace trevano
