#pragma once

#include <QByteArrayView>

#include <optional>

namespace trevano {

enum class SampleType : char { GSensor = 'M', Gps = 'G' };

// One file_data row, with the values as the library stores them: accelerations
// rounded to four decimals, speed in whole miles per hour, positions to 15
// significant digits. The columns that do not belong to the type are 0.
struct LibrarySample {
    SampleType type = SampleType::GSensor;
    double gx = 0, gy = 0, gz = 0;
    double speed_mph = 0;
    double latitude = 0, longitude = 0;

    // The row a raw data-track record gives (kind byte first), or none: records of
    // another kind, GPS records without a valid fix ("A") and GPS records whose
    // position or speed is not a number store nothing.
    static std::optional<LibrarySample> fromRecord(QByteArrayView record);

    // The stored forms of single values.
    static double acceleration(unsigned char count);
    static double speedMph(double knots);
    static double storedCoordinate(double degrees);
};

} // namespace trevano
