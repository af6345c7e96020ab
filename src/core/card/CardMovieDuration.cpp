#include "core/card/CardMovieDuration.h"

#include "core/sensor/PositionedFile.h"
#include "core/telemetry/Mp4Movie.h"

namespace trevano {

std::optional<qint64> CardMovieDuration::read(const QString& path) {
    PositionedFile file;
    if (!file.open(path))
        return std::nullopt;
    const Mp4Movie movie = Mp4Movie::read(file);
    if (!movie.has_moov || movie.duration_ms == 0)
        return std::nullopt;
    return static_cast<qint64>(movie.duration_ms);
}

} // namespace trevano
