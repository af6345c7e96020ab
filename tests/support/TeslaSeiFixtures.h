#pragma once

#include "TelemetryFixtures.h"

#include "core/recording/RecordingOptions.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Clips as Tesla cars write them: H.264 pictures, each with an SEI unit in front holding
// the car's telemetry as a protocol buffer message. The message, its SEI framing and the
// clip are built here from the published field list, for the reader's tests, the fuzz
// corpus and the hardening corpus. Qt Core only.
namespace trevano::test {

// Protocol buffer wire format, field by field.
class ProtobufWriter {
public:
    ProtobufWriter& varint(std::uint32_t field, std::uint64_t value) {
        key(field, 0);
        raw(value);
        return *this;
    }
    ProtobufWriter& fixed32(std::uint32_t field, float value) {
        key(field, 5);
        m_bytes += littleEndian(value);
        return *this;
    }
    ProtobufWriter& fixed64(std::uint32_t field, double value) {
        key(field, 1);
        m_bytes += littleEndian(value);
        return *this;
    }
    ProtobufWriter& bytes(std::uint32_t field, const QByteArray& value) {
        key(field, 2);
        raw(std::uint64_t(value.size()));
        m_bytes += value;
        return *this;
    }
    // A key of any wire type, for messages a writer should not make.
    ProtobufWriter& key(std::uint32_t field, int wire_type) {
        raw((std::uint64_t(field) << 3) | std::uint64_t(wire_type));
        return *this;
    }
    ProtobufWriter& raw(std::uint64_t value) {
        do {
            const auto low = static_cast<char>(value & 0x7F);
            value >>= 7;
            m_bytes.append(value ? char(low | 0x80) : low);
        } while (value);
        return *this;
    }
    ProtobufWriter& append(const QByteArray& bytes) {
        m_bytes += bytes;
        return *this;
    }
    QByteArray data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One picture's values, as the car sends them (proto3: a value at its default is left out).
struct TeslaPicture {
    std::uint32_t version = 1;
    std::uint32_t gear = 1; // drive
    std::uint64_t sequence_number = 0;
    float speed_mps = 0;
    float accelerator_pedal = 0;
    float steering_wheel_deg = 0;
    bool blinker_left = false;
    bool blinker_right = false;
    bool brake_applied = false;
    std::uint32_t autopilot = 0;
    double latitude_deg = 0;
    double longitude_deg = 0;
    double heading_deg = 0;
    double acceleration_x_mps2 = 0;
    double acceleration_y_mps2 = 0;
    double acceleration_z_mps2 = 0;
    QByteArray later_fields; // fields of later firmware, appended as they are
};

inline QByteArray teslaMessage(const TeslaPicture& p) {
    ProtobufWriter w;
    const auto varint = [&w](std::uint32_t field, std::uint64_t value) {
        if (value)
            w.varint(field, value);
    };
    const auto f32 = [&w](std::uint32_t field, float value) {
        if (value != 0)
            w.fixed32(field, value);
    };
    const auto f64 = [&w](std::uint32_t field, double value) {
        if (value != 0)
            w.fixed64(field, value);
    };
    varint(1, p.version);
    varint(2, p.gear);
    varint(3, p.sequence_number);
    f32(4, p.speed_mps);
    f32(5, p.accelerator_pedal);
    f32(6, p.steering_wheel_deg);
    varint(7, p.blinker_left);
    varint(8, p.blinker_right);
    varint(9, p.brake_applied);
    varint(10, p.autopilot);
    f64(11, p.latitude_deg);
    f64(12, p.longitude_deg);
    f64(13, p.heading_deg);
    f64(14, p.acceleration_x_mps2);
    f64(15, p.acceleration_y_mps2);
    f64(16, p.acceleration_z_mps2);
    w.append(p.later_fields);
    return w.data();
}

// An RBSP's bytes with emulation prevention: a 0x03 after two zeros before any byte up to 3.
inline QByteArray withEmulationPrevention(const QByteArray& rbsp) {
    QByteArray out;
    int zeros = 0;
    for (const char c : rbsp) {
        if (zeros >= 2 && static_cast<std::uint8_t>(c) <= 3) {
            out.append(char(3));
            zeros = 0;
        }
        out.append(c);
        zeros = c == 0 ? zeros + 1 : 0;
    }
    return out;
}

// The SEI unit around a message: type 6, a user-data payload of `padding` 0x42 bytes, 0x69
// and the message, the stop bit; emulation prevention over all of it.
inline QByteArray teslaSeiUnit(const QByteArray& message, int padding = 3) {
    const QByteArray payload = QByteArray(padding, char(0x42)) + char(0x69) + message;
    QByteArray rbsp(1, char(5));
    for (qsizetype size = payload.size();; size -= 255) {
        rbsp.append(char(std::min<qsizetype>(size, 255)));
        if (size < 255)
            break;
    }
    rbsp += payload;
    rbsp.append(char(0x80));
    return char(6) + withEmulationPrevention(rbsp);
}

// A clip of one small H.264 track at 30 pictures a second; picture i carries the units
// units(i) gives in front of its own (none for an empty list).
inline RecordingOptions teslaClip(int pictures, std::function<std::vector<QByteArray>(std::int64_t)> units,
                                  int width = 32, int height = 32) {
    RecordingOptions options = telemetryOnly();
    VideoTrackOptions video;
    video.width = width;
    video.height = height;
    video.leading_nal_units = std::move(units);
    options.video_tracks = {video};
    options.frames_per_second = 30;
    options.duration_ms = pictures * 1000 / 30 + (pictures * 1000 % 30 ? 1 : 0);
    return options;
}

// A clip whose picture i carries the message of pictures[i] (none past the list's end).
inline RecordingOptions teslaClip(const std::vector<TeslaPicture>& pictures) {
    return teslaClip(int(pictures.size()), [pictures](std::int64_t i) {
        return i >= 0 && i < std::int64_t(pictures.size())
                   ? std::vector<QByteArray>{teslaSeiUnit(teslaMessage(pictures[std::size_t(i)]))}
                   : std::vector<QByteArray>{};
    });
}

} // namespace trevano::test
