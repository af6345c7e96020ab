#pragma once

#include <cstddef>
#include <cstdint>

namespace trevano {

// The two kinds of sample the recorder stores in its data track. Each begins with a kind
// byte; a G-sensor sample is 18 bytes, a GPS sample an NMEA RMC-style text padded with NUL
// bytes and read as 128 bytes.
namespace SensorSampleFormat {

constexpr std::uint8_t kGSensorKind = 'M';
constexpr std::uint8_t kGpsKind = 'G';

constexpr std::size_t kGSensorSampleBytes = 18;
constexpr std::size_t kGpsSampleBytes = 128;

// G-sensor sample layout: kind, three axis counts, then 12 raw bytes kept as they are.
constexpr std::size_t kAxisXOffset = 1;
constexpr std::size_t kAxisYOffset = 2;
constexpr std::size_t kAxisZOffset = 3;
constexpr std::size_t kRawOffset = 4;
constexpr std::size_t kRawBytes = 12;

// Axis count c means (c - 127) / 63.5 g.
constexpr int kZeroGCount = 127;
constexpr double kCountsPerG = 63.5;

} // namespace SensorSampleFormat

} // namespace trevano
