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

} // namespace trevano::cli
