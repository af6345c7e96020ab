#pragma once

#include "core/settings/SetupInfo.h"

#include <QString>

#include <optional>

namespace trevano {

// Reading and writing the configuration record. Only the first 56 bytes of a file
// belong to the record; a longer file keeps everything after them.
class SetupInfoFile {
public:
    struct LoadResult {
        std::optional<SetupInfo> info; // empty on failure
        QString error;                 // a sentence for the user, naming the file
    };
    struct SaveResult {
        bool saved = false;
        QString error;
    };

    static LoadResult load(const QString& path);

    // Replaces the first 56 bytes of the file (creating it when missing) and keeps the
    // rest. Either the whole record is written or the file keeps its previous record:
    // the new contents go to a temporary file that replaces the old one, or, where the
    // folder does not allow that, are written in place, read back and undone on failure.
    static SaveResult save(const QString& path, const SetupInfo& info);

private:
    static SaveResult saveInPlace(const QString& path, const QByteArray& record);
};

} // namespace trevano
