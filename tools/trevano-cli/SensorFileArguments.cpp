#include "SensorFileArguments.h"

#include "core/common/DecimalCommaMode.h"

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

std::optional<int> SensorFileArguments::parseAndExtract(const char* command, const QStringList& arguments,
                                                        const QStringList& allowed_switches, SensorData& data,
                                                        SensorExtractionResult& result, QTextStream& err) {
    if (const QString error = parse(arguments, allowed_switches); !error.isEmpty()) {
        err << "trevano-cli " << command << ": " << error << "\n";
        return 2;
    }
    result = SensorTrackExtractor::extract(path, mode, DecimalCommaMode::Point, data);
    if (result.outcome == SensorExtractionOutcome::Unreadable) {
        err << "trevano-cli " << command << ": cannot read " << path << ": " << unreadableReason(result.read)
            << "\n";
        return 1;
    }
    return std::nullopt;
}

} // namespace trevano::cli
