/*
 * Gathers views[0]'s telemetry over a clip's range from its part files. read walks the parts along
 * the timeline, and PartWindow keeps each reading whose shifted time falls inside the clip and
 * restates it from the clip's start. A part holding the recorder's data track gives its samples
 * byte for byte, and any other part goes through the standard reader registry. When every
 * overlapping part is a recorder file, the result is those samples and the telemetry the
 * recorder's reader makes of them. Otherwise the other cameras' fixes and acceleration are encoded
 * as recorder samples and merged with any recorder ones, and the camm samples come from the merged
 * telemetry.
 */
#include "export/ClipTelemetry.h"

#include "core/common/DisplayName.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/PositionedFile.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/sensor/SensorTrackReader.h"
#include "core/telemetry/Mp4Movie.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/TelemetryShift.h"
#include "core/telemetry/TelemetryText.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"
#include "export/ClipCammTrack.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

namespace trevano {

namespace {

// Where one part lies on the timeline and which of its own times fall into the clip once
// the telemetry shift moves them.
struct PartWindow {
    // Set from the running sum of the earlier parts' durations.
    std::int64_t offset_ms = 0; // the part's start on the timeline
    std::int64_t shift_ms = 0;  // the telemetry's shift against the pictures
    // The clip's half-open range [clip_start_ms, clip_end_ms) on the timeline.
    std::int64_t clip_start_ms = 0;
    std::int64_t clip_end_ms = 0;
    // Only what lies within the part's own span counts, so a file that runs a little long
    // does not overlap the next.
    std::uint64_t part_length_ms = UINT64_MAX;

    // A reading's place on the timeline: a reading at 1500 ms in a part starting at 60000, shifted
    // by -500, lies at 61000.
    std::int64_t timelineTime(std::uint64_t part_time_ms) const {
        return offset_ms + std::int64_t(part_time_ms) + shift_ms;
    }
    // The part's own length is tested first, then the half-open clip range on the shifted time.
    bool keeps(std::uint64_t part_time_ms) const {
        if (part_time_ms >= part_length_ms)
            return false;
        const std::int64_t at = timelineTime(part_time_ms);
        return at >= clip_start_ms && at < clip_end_ms;
    }
    // Called only after keeps, so the difference lies in [0, clip length) and fits 32 bits: 61000
    // with the clip starting at 60000 gives 1000.
    std::uint32_t clipTime(std::uint64_t part_time_ms) const {
        return std::uint32_t(timelineTime(part_time_ms) - clip_start_ms);
    }
};

// The recorder's data-track samples of a file, as stored; nothing when it has no data track.
std::optional<std::vector<SensorSample>> recorderSamples(const QString& path, QString* problem) {
    // When the file cannot be opened, *problem is set; a file that opens but has no data track
    // leaves it empty, and the caller uses that to tell the two apart.
    PositionedFile file;
    if (!file.open(path)) {
        *problem = file.openError();
        return std::nullopt;
    }
    const Mp4Movie movie = Mp4Movie::read(file);
    // Only the first data track found is read.
    for (const Mp4Track& track : movie.tracks) {
        if (!SensorTrackReader::isDataTrack(file, track))
            continue;
        std::vector<SensorSample> samples;
        const std::vector<Mp4Sample> table = Mp4SampleTable::read(file, track);
        samples.reserve(table.size());
        for (const Mp4Sample& s : table)
            samples.push_back({s.time_ms, Mp4SampleTable::readSample(file, s)});
        return samples;
    }
    return std::nullopt;
}

// Sets the count, then zeroes each fixed-size slot and copies the sample into it: longer samples
// are cut to the slot and shorter ones padded with zeros.
void fillStore(SampleStore& store, const std::vector<SensorSample>& samples) {
    store.setSampleCount(std::uint32_t(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SampleStore::Slot& slot = store.slot(i);
        slot.time_ms = samples[i].time_ms;
        slot.data.fill(0);
        std::memcpy(slot.data.data(), samples[i].bytes.constData(),
                    std::min<std::size_t>(slot.data.size(), std::size_t(samples[i].bytes.size())));
    }
}

// Another camera's fixes and acceleration as the recorder's samples, in time order.
std::vector<SensorSample> encodedSamples(const Telemetry& telemetry) {
    std::vector<SensorSample> samples;
    samples.reserve(telemetry.fixes.size() + telemetry.acceleration.size());
    for (const GpsFix& fix : telemetry.fixes) {
        if (!fix.utc_ms)
            continue; // an RMC sentence needs its time
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(*fix.utc_ms, Qt::UTC);
        // A missing speed or course is written as 0 rather than dropping the fix.
        const double knots = fix.speed_mps.value_or(0) / GpsFix::kMetresPerSecondPerKnot;
        samples.push_back({fix.time_ms, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                                            utc, fix.isValid() ? 'A' : 'V', fix.latitude_deg,
                                            fix.longitude_deg, knots, fix.course_deg.value_or(0)))});
    }
    // Each axis is turned into the recorder's counts by countForG.
    for (const AccelerationSample& a : telemetry.acceleration)
        samples.push_back({a.time_ms, SensorSampleEncoder::gSensor(SensorSampleEncoder::countForG(a.x_g),
                                                                   SensorSampleEncoder::countForG(a.y_g),
                                                                   SensorSampleEncoder::countForG(a.z_g))});
    // The sort is stable, so at equal times fixes stay before acceleration samples, in the order
    // they were pushed.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const SensorSample& a, const SensorSample& b) { return a.time_ms < b.time_ms; });
    return samples;
}

} // namespace

ClipTelemetry ClipTelemetry::read(const ClipRequest& request, std::uint32_t start_ms, std::uint32_t end_ms) {
    ClipTelemetry clip;
    // An end at or before the start gives a zero duration and an empty clip.
    clip.duration_ms = end_ms > start_ms ? end_ms - start_ms : 0;
    if (request.views.empty() || clip.duration_ms == 0)
        return clip;
    const ClipView& view = request.views.front();

    std::vector<SensorSample> recorder_samples; // of parts with the recorder's data track
    bool every_part_recorder = true;
    bool any_part = false;
    Telemetry other;
    std::uint64_t offset_ms = 0;
    // A part's readings lie on the timeline moved by the shift: a part ending before the
    // clip may still reach into it, and one starting after it too.
    const std::int64_t shift_ms = TelemetryShift::clamped(request.telemetry_shift_ms);
    for (std::size_t p = 0; p < view.parts.size(); ++p) {
        const ClipViewPart& part = view.parts[p];
        const bool last = p + 1 == view.parts.size();
        // A part of unknown length runs to the end of the clip; only the last may.
        const std::uint64_t part_end = part.duration_ms || !last ? offset_ms + part.duration_ms : UINT64_MAX;
        // Skips parts whose shifted end is at or before the clip's start, still moving offset_ms
        // past them.
        if (part_end != UINT64_MAX && std::int64_t(part_end) + shift_ms <= std::int64_t(start_ms)) {
            offset_ms = part_end;
            continue;
        }
        // Parts follow each other, so once one's shifted start reaches the clip's end no later
        // part can reach into it.
        if (std::int64_t(offset_ms) + shift_ms >= std::int64_t(end_ms))
            break;
        PartWindow window;
        window.offset_ms = std::int64_t(offset_ms);
        window.shift_ms = shift_ms;
        window.clip_start_ms = start_ms;
        window.clip_end_ms = end_ms;
        if (part_end != UINT64_MAX)
            window.part_length_ms = part_end - offset_ms;
        // Set for any part that overlaps the clip, readable or not.
        any_part = true;

        QString problem;
        // The recorder's track is tried first; any other file, including one that cannot be
        // opened, goes to the registry.
        if (const auto samples = recorderSamples(part.path, &problem)) {
            for (const SensorSample& s : *samples)
                if (window.keeps(s.time_ms))
                    recorder_samples.push_back({window.clipTime(s.time_ms), s.bytes});
        } else {
            every_part_recorder = false;
            const TelemetryResult result = TelemetryReaderRegistry::standard().read(part.path);
            // A set problem means the file itself could not be opened, and that reason is shown;
            // otherwise the reader's own error is. Only an unreadable status adds a line.
            if (result.status == TelemetryStatus::Unreadable && !problem.isEmpty())
                clip.problems << QStringLiteral("cannot read %1: %2")
                                     .arg(QDir::toNativeSeparators(part.path),
                                          DisplayName::singleLine(problem));
            else if (result.status == TelemetryStatus::Unreadable)
                clip.problems << QStringLiteral("cannot read the telemetry of %1: %2")
                                     .arg(QDir::toNativeSeparators(part.path),
                                          DisplayName::singleLine(result.error));
            if (result.status == TelemetryStatus::Read) {
                // Format name and camera come from the first part that reads.
                if (other.format_name.isEmpty()) {
                    other.format_name = result.telemetry.format_name;
                    other.camera = result.telemetry.camera;
                }
                // Each kept reading is copied and retimed from the clip's start; vehicle signals
                // only reach the telemetry, not the data track.
                for (GpsFix fix : result.telemetry.fixes)
                    if (window.keeps(fix.time_ms)) {
                        fix.time_ms = window.clipTime(fix.time_ms);
                        other.fixes.push_back(fix);
                    }
                for (AccelerationSample a : result.telemetry.acceleration)
                    if (window.keeps(a.time_ms)) {
                        a.time_ms = window.clipTime(a.time_ms);
                        other.acceleration.push_back(a);
                    }
                for (VehicleSignalSample v : result.telemetry.vehicle_signals)
                    if (window.keeps(v.time_ms)) {
                        v.time_ms = window.clipTime(v.time_ms);
                        other.vehicle_signals.push_back(v);
                    }
            }
        }
        offset_ms = part_end;
    }
    // No part overlapped the range: the clip stays empty with source None.
    if (!any_part)
        return clip;

    // The clip's data track starts at the clip's start: its first sample (at most a sample's
    // period later) is dated 0, as a data track without an edit list reads.
    if (every_part_recorder) {
        SampleStore store;
        // The motion track keeps every sample's own time, the first's included.
        fillStore(store, recorder_samples);
        clip.camm_samples =
            ClipCammTrack::samples(RecorderTelemetryReader::fromStore(store), clip.duration_ms);
        if (!recorder_samples.empty())
            recorder_samples.front().time_ms = 0;
        clip.source = ClipTelemetrySource::Recorder;
        clip.data_samples = std::move(recorder_samples);
        // Refilled after the first time became 0, so the telemetry is what the recorder's reader
        // will make of the clip's data track as written.
        fillStore(store, clip.data_samples);
        clip.telemetry = RecorderTelemetryReader::fromStore(store);
        return clip;
    }
    // Another camera's telemetry (a trip mixing the recorder's files with others keeps both).
    std::vector<SensorSample> encoded = encodedSamples(other);
    // Recorder samples go after the encoded ones, and the stable sort keeps that order at equal
    // times.
    encoded.insert(encoded.end(), recorder_samples.begin(), recorder_samples.end());
    std::stable_sort(encoded.begin(), encoded.end(),
                     [](const SensorSample& a, const SensorSample& b) { return a.time_ms < b.time_ms; });
    // The recorder parts' fixes and acceleration join the other camera's in time order; vehicle
    // signals come only from the other reader.
    if (!recorder_samples.empty()) {
        SampleStore store;
        fillStore(store, recorder_samples);
        const Telemetry own = RecorderTelemetryReader::fromStore(store);
        other.fixes.insert(other.fixes.end(), own.fixes.begin(), own.fixes.end());
        other.acceleration.insert(other.acceleration.end(), own.acceleration.begin(), own.acceleration.end());
        std::stable_sort(other.fixes.begin(), other.fixes.end(),
                         [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
        std::stable_sort(
            other.acceleration.begin(), other.acceleration.end(),
            [](const AccelerationSample& a, const AccelerationSample& b) { return a.time_ms < b.time_ms; });
    }
    if (!encoded.empty())
        encoded.front().time_ms = 0;
    // None only when no reading and no sample was found; otherwise OtherMake, even when some parts
    // were recorder files.
    clip.source =
        other.empty() && encoded.empty() ? ClipTelemetrySource::None : ClipTelemetrySource::OtherMake;
    clip.camm_samples = ClipCammTrack::samples(other, clip.duration_ms);
    clip.telemetry = std::move(other);
    clip.data_samples = std::move(encoded);
    return clip;
}

QString ClipTelemetry::gpxPathFor(const QString& output_path) {
    const QFileInfo info(output_path);
    // completeBaseName drops only the last suffix, so "a.b.mp4" gives "a.b.gpx" in the same
    // directory.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".gpx"));
}

QString ClipTelemetry::csvPathFor(const QString& output_path) {
    const QFileInfo info(output_path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
}

QByteArray ClipTelemetry::csv() const {
    // Both texts come from the same telemetry field, so the side files match the overlay's
    // readings.
    return TelemetryText::csv(telemetry);
}

QByteArray ClipTelemetry::gpx(const QString& track_name) const {
    return TelemetryText::gpx(telemetry, track_name);
}

} // namespace trevano
