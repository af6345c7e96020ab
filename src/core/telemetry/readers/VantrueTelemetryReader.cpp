#include "core/telemetry/readers/VantrueTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trevano {

namespace {

constexpr std::uint32_t kGpmd = IsoBox::fourcc("gpmd");
constexpr QByteArrayView kMark("FMAS\0\0\0\0", 8);
constexpr QByteArrayView kSecondMark = "SAMM";

// The first of the file's 'gpmd' tracks whose first sample is the camera's record.
const Mp4Track* recordTrack(TelemetryFile& file) {
    for (const Mp4Track& track : file.movie().tracks) {
        if (track.sample_entry_type != kGpmd || !track.has_stbl)
            continue;
        const std::vector<Mp4Sample> samples = Mp4SampleTable::readFirst(file.bytes(), track, 1);
        if (samples.empty())
            continue;
        char head[kMark.size()];
        if (file.bytes().readAt(samples.front().offset, head, sizeof head) == sizeof head &&
            QByteArrayView(head, sizeof head) == kMark)
            return &track;
    }
    return nullptr;
}

// Degrees, minutes and 6000ths of a minute as degrees.
double degreesFrom(int degrees, int minutes, int sixthousandths) {
    return degrees + (minutes + sixthousandths / 6000.0) / 60.0;
}

} // namespace

QString VantrueTelemetryReader::name() const {
    return kName;
}

bool VantrueTelemetryReader::claims(TelemetryFile& file) const {
    return recordTrack(file) != nullptr;
}

bool VantrueTelemetryReader::decodeSample(QByteArrayView sample, std::uint32_t time_ms,
                                          Telemetry& telemetry) {
    if (sample.size() < kRecordBytes || !sample.startsWith(kMark) || sample.sliced(0x50, 4) != kSecondMark)
        return false;
    const char* p = sample.data();
    const auto byte = [p](int at) { return int(std::uint8_t(p[at])); };
    const char status = p[0x78];
    const char east_west = p[0x79];
    const char north_south = p[0x7a];
    GpsFix fix;
    fix.time_ms = time_ms;
    if (status == 'A') {
        if ((east_west != 'E' && east_west != 'W') || (north_south != 'N' && north_south != 'S'))
            return false;
        const double longitude_deg = degreesFrom(byte(0x7b), byte(0x7c), le16(p + 0x7e));
        const double latitude_deg = degreesFrom(byte(0x80), byte(0x81), le16(p + 0x82));
        if (!GpsFix::isOnTheGlobe(latitude_deg, longitude_deg))
            return false;
        fix.latitude_deg = north_south == 'S' ? -latitude_deg : latitude_deg;
        fix.longitude_deg = east_west == 'W' ? -longitude_deg : longitude_deg;
        fix.speed_mps = le16(p + 0x84) * (1609.344 / 3600.0);
        fix.course_deg = double(le16(p + 0x86) % 360);
    } else {
        fix.validity = FixValidity::NotValid; // a receiver still searching
    }
    const float x = leFloat32(p + 0x6c);
    const float y = leFloat32(p + 0x70);
    const float z = leFloat32(p + 0x74);
    telemetry.fixes.push_back(fix);
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        telemetry.acceleration.push_back({time_ms, x, y, z});
    return true;
}

TelemetryReadResult VantrueTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    const Mp4Track* track = recordTrack(file);
    if (!track) {
        result.error = QStringLiteral("the file has no track of the camera's GPS records");
        return result;
    }
    const std::vector<Mp4Sample> samples = Mp4SampleTable::read(file.bytes(), *track);
    const std::size_t readable = Mp4SampleTable::countWithinFile(samples, file.bytes().size());
    for (std::size_t i = 0; i < readable; ++i) {
        const Mp4Sample& sample = samples[i];
        if (!decodeSample(Mp4SampleTable::readSample(file.bytes(), sample), sample.time_ms, telemetry) &&
            !telemetry.defect)
            telemetry.defect =
                TelemetryDefect{QStringLiteral("the GPS record of sample %1 does not read").arg(i + 1),
                                telemetry.fixes.size(), telemetry.acceleration.size()};
    }
    if (readable < samples.size() && !telemetry.defect)
        telemetry.defect = TelemetryDefect{QStringLiteral("the track's samples overlap"),
                                           telemetry.fixes.size(), telemetry.acceleration.size()};
    const auto byTime = [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; };
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(), byTime);
    std::stable_sort(telemetry.acceleration.begin(), telemetry.acceleration.end(), byTime);
    if (telemetry.empty())
        result.error = telemetry.defect ? telemetry.defect->message
                                        : QStringLiteral("the track's GPS records hold no fix");
    return result;
}

} // namespace trevano
