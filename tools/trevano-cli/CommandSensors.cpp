#include "Commands.h"
#include "SensorFileArguments.h"

#include "core/common/DisplayName.h"

#include <QTextStream>

#include <algorithm>
#include <memory>

namespace trevano::cli {

namespace {

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

void printSamples(QTextStream& out, const SensorData& data) {
    out << "slot,time_ms,kind,gx,gy,gz,status,latitude,longitude,speed,course,date_time\n";
    std::size_t next_gsensor = 0;
    std::size_t next_gps = 0;
    for (std::uint32_t slot = 0; slot < data.store.sampleCount(); ++slot) {
        const std::uint8_t kind = data.store.slot(slot).data[0];
        if (kind == 'M' && next_gsensor < data.gsensor.size()) {
            const GSensorRecord& r = data.gsensor[next_gsensor++];
            out << slot << ',' << r.time_ms << ",M," << fixed(r.gx, 6) << ',' << fixed(r.gy, 6) << ','
                << fixed(r.gz, 6) << ",,,,,,\n";
        } else if (kind == 'G' && next_gps < data.gps.size() && data.gps[next_gps].slot == slot) {
            const GpsInfo& r = data.gps[next_gps++];
            // The status is a byte of the recording: one that is not a letter is shown escaped.
            const QString status = r.status == GpsInfo::kNoCharacter
                                       ? QString()
                                       : DisplayName::singleLine(QString(QLatin1Char(r.status)));
            out << slot << ',' << r.time_ms << ",G,,,," << status << ',';
            if (r.isValid())
                out << fixed(r.latitude, 6) << ',' << fixed(r.longitude, 6) << ',' << r.speed << ','
                    << fixed(r.course, 2) << ',' << r.date_time << '\n';
            else
                out << ",,,," << r.date_time << '\n';
        }
    }
}

// Every whole second the data track covers, from 0 to its last sample's second (or to the
// last second a GPS record was placed at, one later when it moved on). Sample times are
// 32-bit ms, so even a file that claims absurd times gives a bounded listing.
void printTimeline(QTextStream& out, const SensorData& data) {
    out << "second,slot\n";
    const std::uint32_t count = data.store.sampleCount();
    const std::size_t track_seconds = count == 0 ? 0 : data.store.slot(count - 1).time_ms / 1000 + 1;
    const std::size_t seconds = std::max(track_seconds, data.timeline.placedSeconds());
    for (std::size_t second = 0; second < seconds; ++second) {
        const std::int32_t index = data.timeline.recordIndex(second);
        out << second << ','
            << (index == GpsTimeline::kPlaceholder ? -1 : qint64(data.gps[std::size_t(index)].slot)) << '\n';
    }
}

} // namespace

int runSensors(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    SensorFileArguments args;
    auto data = std::make_unique<SensorData>();
    SensorExtractionResult result;
    if (const auto exit_code =
            args.parseAndExtract("sensors", arguments, {QStringLiteral("--timeline")}, *data, result, err))
        return *exit_code;
    if (args.switches.contains(QLatin1String("--timeline"))) {
        if (result.outcome == SensorExtractionOutcome::DecodeFailed) {
            err << "trevano-cli sensors: " << args.path << ": " << DisplayName::singleLine(result.error)
                << "\n";
            return 1;
        }
        printTimeline(out, *data);
        return 0;
    }
    printSamples(out, *data);
    out.flush();
    if (result.outcome == SensorExtractionOutcome::DecodeFailed) {
        err << "trevano-cli sensors: " << args.path << ": " << DisplayName::singleLine(result.error) << "\n";
        return 1;
    }
    return 0;
}

} // namespace trevano::cli
