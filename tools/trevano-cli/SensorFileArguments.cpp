#include "SensorFileArguments.h"

namespace trevano::cli {

QString SensorFileArguments::parse(const QStringList& arguments, const QStringList& allowed_switches) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--single-file"))
            mode = RecordingFileMode::SingleFile;
        else if (allowed_switches.contains(a))
            switches << a;
        else if (a.startsWith(QLatin1String("--")) || !path.isEmpty())
            return QStringLiteral("unexpected argument '%1'").arg(a);
        else
            path = a;
    }
    return path.isEmpty() ? QStringLiteral("no file given") : QString();
}

QString SensorFileArguments::unreadableReason(const SensorTrackReadResult& read) {
    if (!read.open_error.isEmpty())
        return read.open_error;
    return QStringLiteral("not a readable MP4 file (no movie box)");
}

} // namespace trevano::cli
