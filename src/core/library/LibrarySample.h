#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

struct AccelerationSample;
struct GpsFix;
struct Telemetry;

enum class SampleType : char { GSensor = 'M', Gps = 'G' };

// One file_data row, with the values as the library stores them: accelerations
// rounded to four decimals, speed in whole miles per hour, positions to 15
// significant digits. The columns that do not belong to the type are 0.
struct LibrarySample {
    SampleType type = SampleType::GSensor;
    double gx = 0, gy = 0, gz = 0;
    double speed_mph = 0;
    double latitude = 0, longitude = 0;
    std::uint32_t time_ms = 0; // from the recording's start (file_data does not hold it)

    // The row a raw data-track record gives (kind byte first), or none: records of
    // another kind, GPS records without a valid fix ("A") and GPS records whose
    // position or speed is not a number store nothing.
    static std::optional<LibrarySample> fromRecord(QByteArrayView record);

    // The row of an acceleration sample, and of a fix: none for a fix without a valid
    // position. Speeds are stored in whole miles per hour as the recorder's own fixes give
    // them (knots x 1.151 truncated); a fix without a speed stores 0.
    static LibrarySample fromAcceleration(const AccelerationSample& sample);
    static std::optional<LibrarySample> fromFix(const GpsFix& fix);
    // A recording's rows in time order (a fix before a sample of the same time), with an
    // empty entry for each fix that stores nothing.
    static std::vector<std::optional<LibrarySample>> rowsOf(const Telemetry& telemetry);

    // The stored forms of single values.
    static double acceleration(unsigned char count);
    static double speedMph(double knots);
    static double storedCoordinate(double degrees);
};

} // namespace trevano
