#include "core/telemetry/readers/ThinkwareTelemetryReader.h"

#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/NmeaFixBuilder.h"
#include "core/telemetry/NmeaSentence.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/TextTrackSample.h"

#include <algorithm>
#include <vector>

namespace trevano {

namespace {

// The camera's own mark: the G-sensor field that starts its lines.
constexpr QByteArrayView kMark = "gsensori,";

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The first text track one of whose first samples with text holds the camera's mark;
// only the first samples are looked at.
const Mp4Track* lineTrack(TelemetryFile& file) {
    for (const Mp4Track& track : file.movie().tracks) {
        if (!TextTrackSample::isTextTrack(track))
            continue;
        int looked_at = 0;
        for (Mp4Sample sample :
             Mp4SampleTable::readFirst(file.bytes(), track, ThinkwareTelemetryReader::kSamplesRead)) {
            if (sample.size <= 2)
                continue; // no text
            if (looked_at++ >= ThinkwareTelemetryReader::kSamplesLookedAt)
                break;
            // The mark starts the line (after the text's length, which some writers leave
            // out): only the length and the mark are read.
            sample.size = std::min<std::uint32_t>(sample.size, 2 + std::uint32_t(kMark.size()));
            const QByteArray head = Mp4SampleTable::readSample(file.bytes(), sample);
            if (head.startsWith(kMark) || (head.size() > 2 && QByteArrayView(head).sliced(2) == kMark))
                return &track;
        }
    }
    return nullptr;
}

} // namespace

QString ThinkwareTelemetryReader::name() const {
    return kName;
}

std::optional<QByteArray> ThinkwareTelemetryReader::rmcSentence(QByteArrayView text) {
    // "RMC," after a two-letter talker, at the start of the text or of a field.
    qsizetype at = text.indexOf(QByteArrayView("RMC,"));
    while (at >= 0) {
        const qsizetype start = at - 2;
        if (start >= 0 && isUpper(text[start]) && isUpper(text[start + 1]) &&
            (start == 0 || text[start - 1] == ';' || text[start - 1] == '$'))
            break;
        at = text.indexOf(QByteArrayView("RMC,"), at + 4);
    }
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at - 2;
    // The sentence runs to its checksum (two digits after '*'), or to the field's end.
    qsizetype end = start;
    while (end < text.size() && text[end] != ';' && text[end] != '\r' && text[end] != '\n' &&
           text[end] != '*')
        ++end;
    if (end < text.size() && text[end] == '*')
        end = std::min(text.size(), end + 3);
    return '$' + text.sliced(start, end - start).toByteArray();
}

bool ThinkwareTelemetryReader::claims(TelemetryFile& file) const {
    return lineTrack(file) != nullptr;
}

TelemetryReadResult ThinkwareTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    const Mp4Track* track = lineTrack(file);
    if (!track) {
        result.error = QStringLiteral("no text track holds the camera's GPS lines");
        return result;
    }
    const std::vector<Mp4Sample> samples = Mp4SampleTable::read(file.bytes(), *track);
    NmeaFixBuilder builder;
    const std::size_t readable = Mp4SampleTable::countWithinFile(samples, file.bytes().size());
    for (std::size_t i = 0; i < readable; ++i) {
        const Mp4Sample& sample = samples[i];
        const QByteArray text = TextTrackSample::text(Mp4SampleTable::readSample(file.bytes(), sample));
        const std::optional<QByteArray> sentence = rmcSentence(text);
        if (!sentence) {
            ++telemetry.unknown_records;
            continue;
        }
        if (const std::optional<NmeaSentence> rmc = NmeaSentence::parse(*sentence)) {
            builder.add(*rmc, sample.time_ms);
        } else if (!telemetry.defect) {
            telemetry.defect = TelemetryDefect{
                QStringLiteral(
                    "the GPS sentence of sample %1 does not read (a wrong checksum or a cut sample): %2")
                    .arg(i + 1)
                    .arg(QString::fromLatin1(sentence->left(80))),
                builder.fixCount(), 0};
        }
    }
    if (readable < samples.size() && !telemetry.defect)
        telemetry.defect =
            TelemetryDefect{QStringLiteral("the text track's samples overlap"), builder.fixCount(), 0};
    telemetry.fixes = builder.finish();
    if (telemetry.empty())
        result.error = telemetry.defect ? telemetry.defect->message
                                        : QStringLiteral("the text track's GPS lines hold no fix");
    return result;
}

} // namespace trevano
