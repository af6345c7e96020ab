#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/SampleStore.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

struct SensorDecodeResult {
    QString error; // empty on success
    std::uint32_t failed_slot = 0;
    bool ok() const { return error.isEmpty(); }
};

// Turns the sample store's slots into the G-sensor list and the GPS list, in slot order.
//
// 'M' slots give a GSensorRecord ((count - 127) / 63.5 g per axis). 'G' slots give a
// GpsInfo from the RMC text: for status 'A' the position (ddmm.mmmm / dddmm.mmmm with
// hemispheres), speed (knots x 1.151 truncated, mph), course (0 when not a number) and the
// fix's UTC date and time converted to the machine's local time "yy-mm-dd hh:nn:ss"; for
// any other status "Data Not Valid". Other slots are skipped.
//
// A valid fix whose latitude, longitude, speed, date or time is not readable, or a GPS
// text with too few fields (3, or 10 for a valid fix), ends the decoding: the records
// before stay in the lists, the failing one is not added, and the result carries the
// error. The numbers read the same in both decimal modes.
class SensorSampleDecoder {
public:
    // Decodes the slots from first_slot on.
    static SensorDecodeResult decode(const SampleStore& store, DecimalCommaMode mode, GSensorList& gsensor,
                                     GpsList& gps, std::uint32_t first_slot = 0);

    // "yy-mm-dd hh:nn:ss" (two-digit year in the current century) as a UTC date-time;
    // invalid when the text is not such a date and time.
    static QDateTime parseUtcDateTime(const QString& text);
    // A recorder number ('.' as decimal point) read as the user's locale would read it
    // after the decimal-mode swap; empty when it is not a finite number.
    static std::optional<double> parseNumber(const QByteArray& text, DecimalCommaMode mode);

    static inline const QString kDataNotValid = QStringLiteral("Data Not Valid");
};

} // namespace trevano
