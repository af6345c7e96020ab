#include "core/telemetry/readers/TeslaSeiTelemetryReader.h"

#include "core/card/rules/TeslaCardRule.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/readers/TeslaSeiMessage.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace trevano {

namespace {

constexpr std::uint32_t kAvc1 = IsoBox::fourcc("avc1");
constexpr std::uint32_t kAvc3 = IsoBox::fourcc("avc3");
constexpr std::uint32_t kAvcC = IsoBox::fourcc("avcC");
// A visual sample entry's own fields, before its child boxes.
constexpr std::uint64_t kVisualSampleEntryBytes = 78;
constexpr int kDefaultLengthBytes = 4;

const Mp4Track* videoTrack(const Mp4Movie& movie) {
    for (const Mp4Track& track : movie.tracks)
        if (track.media_header == Mp4MediaHeader::Video &&
            (track.sample_entry_type == kAvc1 || track.sample_entry_type == kAvc3))
            return &track;
    return nullptr;
}

// How many bytes give each NAL unit's length in the samples (1, 2 or 4), from the track's
// decoder configuration.
int nalLengthBytes(ByteSource& bytes, const Mp4Track& track) {
    const IsoBox& entry = track.sample_entry;
    IsoBox avcc;
    if (entry.payloadSize() <= kVisualSampleEntryBytes ||
        !findChildBox(bytes, entry.payload_offset + kVisualSampleEntryBytes, entry.end, kAvcC, avcc))
        return kDefaultLengthBytes;
    std::uint8_t configuration[5];
    if (avcc.payloadSize() < 5 || bytes.readAt(avcc.payload_offset, configuration, 5) != 5)
        return kDefaultLengthBytes;
    const int length_bytes = (configuration[4] & 3) + 1;
    return length_bytes == 3 ? kDefaultLengthBytes : length_bytes;
}

enum class PictureOutcome { NoMessage, Message, Damaged, OutOfBudget };

struct PictureMessage {
    PictureOutcome outcome = PictureOutcome::NoMessage;
    TeslaSeiMessage message;
    QString problem;
    // Whether the outcome comes from the car's own unit (a message, or one that does not
    // read), rather than from units any damaged H.264 file may have.
    bool cars_unit = false;
};

PictureMessage damagedPicture(QString problem) {
    return {PictureOutcome::Damaged, {}, std::move(problem)};
}

// Reads the NAL units in front of pictures, no more bytes in all than its budget: honest
// pictures lie side by side, so their first bytes add up to less than the file; a table
// that points at the same bytes again and again runs out of budget instead of reading the
// file many times over.
class LeadingUnitReader {
public:
    LeadingUnitReader(ByteSource& bytes, int length_bytes, std::uint64_t budget)
        : m_bytes(bytes)
        , m_length_bytes(length_bytes)
        , m_budget(budget) {}

    // The car's message among the units in front of one picture's slices. One read of the
    // picture's first bytes holds them; a unit reaching past those is read by itself.
    PictureMessage messageOf(const Mp4Sample& picture) {
        using Reader = TeslaSeiTelemetryReader;
        const auto window = static_cast<qsizetype>(std::min(picture.size, Reader::kLeadingBytes));
        QByteArray head(window, Qt::Uninitialized);
        if (!read(picture.offset, head.data(), std::size_t(window)))
            return outcomeOfFailedRead();
        const auto prefix_bytes = static_cast<std::uint64_t>(m_length_bytes) + 1;
        std::uint64_t at = 0; // from the picture's start
        for (int unit = 0; unit < Reader::kMaxLeadingUnits && at + prefix_bytes <= picture.size; ++unit) {
            // The unit's length and its header byte.
            std::uint8_t prefix[5] = {};
            if (at + prefix_bytes <= std::uint64_t(head.size()))
                std::memcpy(prefix, head.constData() + at, std::size_t(prefix_bytes));
            else if (!read(picture.offset + at, prefix, std::size_t(prefix_bytes)))
                return outcomeOfFailedRead();
            std::uint64_t length = 0;
            for (int i = 0; i < m_length_bytes; ++i)
                length = (length << 8) | prefix[i];
            const std::uint64_t unit_start = at + std::uint64_t(m_length_bytes);
            if (length == 0 || length > picture.size - unit_start)
                return damagedPicture(
                    QStringLiteral("NAL unit %1 runs past the end of the picture").arg(unit + 1));
            const int type = prefix[m_length_bytes] & 0x1F;
            if (type >= 1 && type <= 5)
                break; // the picture's own slices: nothing of the car's comes after them
            if (type == TeslaSeiMessage::kSeiNalUnitType && length <= Reader::kMaxSeiUnitBytes) {
                QByteArray nal_unit;
                if (unit_start + length <= std::uint64_t(head.size())) {
                    nal_unit = head.mid(qsizetype(unit_start), qsizetype(length));
                } else {
                    nal_unit.resize(qsizetype(length));
                    if (!read(picture.offset + unit_start, nal_unit.data(), std::size_t(length)))
                        return outcomeOfFailedRead();
                }
                const TeslaSeiUnit found = TeslaSeiMessage::fromNalUnit(nal_unit);
                if (found.kind == TeslaSeiUnitKind::Message)
                    return {PictureOutcome::Message, found.message, {}, true};
                if (found.kind == TeslaSeiUnitKind::Damaged)
                    return {PictureOutcome::Damaged, {}, found.problem, true};
            }
            at = unit_start + length;
        }
        return {};
    }

private:
    bool read(std::uint64_t offset, void* buffer, std::size_t length) {
        if (length > m_budget) {
            m_out_of_budget = true;
            return false;
        }
        m_budget -= length;
        return m_bytes.readAt(offset, buffer, length) == length;
    }
    PictureMessage outcomeOfFailedRead() const {
        if (m_out_of_budget)
            return {PictureOutcome::OutOfBudget, {}, {}};
        return damagedPicture(QStringLiteral("the file ends inside the picture"));
    }

    ByteSource& m_bytes;
    int m_length_bytes;
    std::uint64_t m_budget;
    bool m_out_of_budget = false;
};

struct DatedMessage {
    std::uint32_t time_ms = 0;
    TeslaSeiMessage message;
};

std::optional<double> finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

VehicleGear gearOf(std::uint64_t gear) {
    switch (gear) {
    case 0:
        return VehicleGear::Park;
    case 1:
        return VehicleGear::Drive;
    case 2:
        return VehicleGear::Reverse;
    case 3:
        return VehicleGear::Neutral;
    default:
        return VehicleGear::Unknown;
    }
}

AutopilotState autopilotOf(std::uint64_t state) {
    switch (state) {
    case 0:
        return AutopilotState::None;
    case 1:
        return AutopilotState::SelfDriving;
    case 2:
        return AutopilotState::Autosteer;
    case 3:
        return AutopilotState::TrafficAwareCruise;
    default:
        return AutopilotState::Unknown;
    }
}

BlinkerState blinkerOf(const TeslaSeiMessage& m) {
    if (m.blinker_left && m.blinker_right)
        return BlinkerState::Both;
    if (m.blinker_left)
        return BlinkerState::Left;
    return m.blinker_right ? BlinkerState::Right : BlinkerState::Off;
}

GpsFix fixOf(const DatedMessage& dated) {
    const TeslaSeiMessage& m = dated.message;
    GpsFix fix;
    fix.time_ms = dated.time_ms;
    // A car without a position leaves latitude and longitude out, which reads as 0, 0.
    if (!GpsFix::isOnTheGlobe(m.latitude_deg, m.longitude_deg) ||
        (m.latitude_deg == 0 && m.longitude_deg == 0)) {
        fix.validity = FixValidity::NotValid;
        return fix;
    }
    fix.latitude_deg = m.latitude_deg;
    fix.longitude_deg = m.longitude_deg;
    if (std::isfinite(m.speed_mps))
        fix.speed_mps = std::abs(double(m.speed_mps)); // backwards is a speed over ground too
    if (std::isfinite(m.heading_deg) && std::abs(m.heading_deg) <= 720) {
        double course = std::fmod(m.heading_deg, 360);
        fix.course_deg = course < 0 ? course + 360 : course;
    }
    return fix;
}

VehicleSignalSample signalsOf(const DatedMessage& dated, double pedal_to_percent) {
    const TeslaSeiMessage& m = dated.message;
    VehicleSignalSample sample;
    sample.time_ms = dated.time_ms;
    sample.speed_mps = finite(m.speed_mps);
    sample.accelerator_percent = finite(double(m.accelerator_pedal) * pedal_to_percent);
    sample.steering_deg = finite(m.steering_wheel_deg);
    sample.brake = m.brake_applied ? BrakeState::Applied : BrakeState::Released;
    sample.blinker = blinkerOf(m);
    sample.gear = gearOf(m.gear);
    sample.autopilot = autopilotOf(m.autopilot);
    return sample;
}

// The model of the clip's messages, in time order.
void fill(Telemetry& telemetry, const std::vector<DatedMessage>& messages) {
    // Most cars give the pedal from 0 to 1, some from 0 to 100: a clip with a value above 1
    // is of the second kind.
    const bool pedal_in_percent = std::any_of(messages.begin(), messages.end(), [](const DatedMessage& d) {
        return std::isfinite(d.message.accelerator_pedal) && d.message.accelerator_pedal > 1.0f;
    });
    const double pedal_to_percent = pedal_in_percent ? 1.0 : 100.0;
    telemetry.acceleration.reserve(messages.size());
    telemetry.vehicle_signals.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const DatedMessage& dated = messages[i];
        const TeslaSeiMessage& m = dated.message;
        const bool last = i + 1 == messages.size();
        if (telemetry.fixes.empty() || last ||
            dated.time_ms - telemetry.fixes.back().time_ms >= TeslaSeiTelemetryReader::kFixSpacing_ms)
            telemetry.fixes.push_back(fixOf(dated));
        constexpr double g = AccelerationSample::kMetresPerSecondSquaredPerG;
        if (std::isfinite(m.acceleration_x_mps2) && std::isfinite(m.acceleration_y_mps2) &&
            std::isfinite(m.acceleration_z_mps2))
            telemetry.acceleration.push_back({dated.time_ms, m.acceleration_x_mps2 / g,
                                              m.acceleration_y_mps2 / g, m.acceleration_z_mps2 / g});
        telemetry.vehicle_signals.push_back(signalsOf(dated, pedal_to_percent));
    }
}

template <typename Timed> std::size_t countBefore(const std::vector<Timed>& items, std::uint32_t time_ms) {
    return std::size_t(std::count_if(items.begin(), items.end(),
                                     [time_ms](const Timed& item) { return item.time_ms < time_ms; }));
}

} // namespace

QString TeslaSeiTelemetryReader::name() const {
    return kName;
}

bool TeslaSeiTelemetryReader::claims(TelemetryFile& file) const {
    const Mp4Track* track = videoTrack(file.movie());
    if (!track)
        return false;
    ByteSource& bytes = file.bytes();
    LeadingUnitReader units(bytes, nalLengthBytes(bytes, *track), bytes.size());
    for (const Mp4Sample& picture :
         Mp4SampleTable::read(bytes, *track, SamplesPastTheEnd::LeftOut, kPicturesLookedAt)) {
        if (units.messageOf(picture).cars_unit)
            return true;
    }
    // A clip of a car whose firmware writes no message is still the car's: its reading
    // says it holds none.
    return file.movie().tracks.size() == 1 && TeslaCardRule::isClipName(QFileInfo(file.path()).fileName());
}

TelemetryReadResult TeslaSeiTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    const Mp4Track* track = videoTrack(file.movie());
    if (!track) {
        result.error = QStringLiteral("the file has no H.264 video track");
        return result;
    }
    ByteSource& bytes = file.bytes();
    LeadingUnitReader units(bytes, nalLengthBytes(bytes, *track), bytes.size());
    const std::vector<Mp4Sample> pictures = Mp4SampleTable::read(bytes, *track);
    std::vector<DatedMessage> messages;
    messages.reserve(pictures.size());
    std::optional<TelemetryDefect> defect;
    std::uint32_t defect_time_ms = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PictureMessage found = units.messageOf(pictures[i]);
        if (found.outcome == PictureOutcome::Message)
            messages.push_back({pictures[i].presentation_ms, found.message});
        if (found.outcome != PictureOutcome::Damaged && found.outcome != PictureOutcome::OutOfBudget)
            continue;
        const bool out_of_budget = found.outcome == PictureOutcome::OutOfBudget;
        if (!defect) {
            defect = TelemetryDefect{QStringLiteral("picture %1: %2")
                                         .arg(i + 1)
                                         .arg(out_of_budget
                                                  ? QStringLiteral("the clip's sample table points at the "
                                                                   "same bytes over and over; this picture "
                                                                   "and the ones after it are not read")
                                                  : found.problem)};
            defect_time_ms = pictures[i].presentation_ms;
        }
        if (out_of_budget)
            break;
    }
    // Pictures coded out of order are shown in time order.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const DatedMessage& a, const DatedMessage& b) { return a.time_ms < b.time_ms; });
    fill(telemetry, messages);
    if (defect) {
        defect->fixes_before = countBefore(telemetry.fixes, defect_time_ms);
        defect->acceleration_before = countBefore(telemetry.acceleration, defect_time_ms);
        defect->vehicle_signals_before = countBefore(telemetry.vehicle_signals, defect_time_ms);
        telemetry.defect = defect;
    }
    if (telemetry.empty())
        result.error = defect ? defect->message
                       : pictures.empty()
                           ? QStringLiteral("the clip's video track has no pictures")
                           : QStringLiteral("the clip's pictures carry none of the car's telemetry (firmware "
                                            "before 2025.44.25 writes none, nor does a parked car)");
    return result;
}

} // namespace trevano
