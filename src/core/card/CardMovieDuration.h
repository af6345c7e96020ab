#pragma once

#include <QString>

#include <optional>

namespace trevano {

// A recording's length from its movie header, read with positioned reads of the box
// outline only (a few kilobytes of a file of hundreds of megabytes).
class CardMovieDuration {
public:
    // Nothing when the file cannot be opened as a regular file or has no movie header.
    static std::optional<qint64> read(const QString& path);
};

} // namespace trevano
