#pragma once

#include "core/sensor/SensorSampleFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

// The one reading of the recorder's data-track records (kind byte first): what kind a
// record is, a G-sensor record's axis counts and raw bytes, a GPS record's text and
// fields, and a position field in degrees. The sensor display (SensorSampleDecoder) and
// the library build (LibrarySample) both read records through it; what each does with a
// record that does not read (an error, or no row) stays theirs.
class SensorRecordCodec {
public:
    enum class Kind { GSensor, Gps, Other };
    // Fields of the GPS text (an RMC sentence), counted from 0.
    enum RmcField {
        kSentence = 0,
        kUtcTime = 1,
        kStatus = 2,
        kLatitude = 3,
        kLatHemisphere = 4,
        kLongitude = 5,
        kLonHemisphere = 6,
        kSpeedKnots = 7,
        kCourse = 8,
        kDate = 9,
    };
    enum class Axis { Latitude, Longitude };

    // A position field's two numbers as text: degrees (two digits of a latitude "ddmm.mmmm",
    // three of a longitude "dddmm.mmmm") and the seven characters of minutes after them.
    struct CoordinateText {
        QByteArray degrees;
        QByteArray minutes;
    };

    // A valid fix's position and speed as the library reads them: from the GPS text's
    // non-empty pieces, numbers as QByteArray::toDouble reads them.
    struct PiecesFix {
        double latitude_deg = 0;
        double longitude_deg = 0;
        double knots = 0;
    };

    static Kind kind(QByteArrayView record);
    // None unless the record is a GPS record with status "A" whose position and speed read.
    static std::optional<PiecesFix> piecesFix(QByteArrayView record);

    // The three axis counts; bytes past a short record read as 0, as if it had been copied
    // into a zero-filled record.
    static std::array<std::uint8_t, 3> axisCounts(QByteArrayView record);
    // The twelve bytes after the counts, kept as they are (0 past a short record).
    static std::array<std::uint8_t, SensorSampleFormat::kRawBytes> rawBytes(QByteArrayView record);

    // What follows the kind byte, within the 128 bytes of a GPS record, up to the first NUL.
    static QByteArrayView gpsText(QByteArrayView record);
    // The GPS text split into the fields the display shows (see RecorderTextFields:
    // empty fields count, blanks end fields, quotes).
    static std::vector<QByteArray> gpsFields(QByteArrayView record);
    // The GPS text split at commas, CR and LF with the empty pieces left out: the
    // pieces the library stores.
    static QList<QByteArray> gpsPieces(QByteArrayView record);

    static CoordinateText coordinateText(const QByteArray& field, Axis axis);
    // The first character of a status or hemisphere field; GpsInfo::kNoCharacter when empty.
    static char firstCharacter(const QByteArray& field);
    // Degrees and minutes as signed degrees: south and west (and an empty or unknown
    // hemisphere) are negative.
    static double signedDegrees(double degrees, double minutes, char hemisphere, Axis axis);
    // A whole position from its field and its hemisphere field, each number read by
    // read_number (text -> std::optional<double>); none when either part is not a number.
    template <typename NumberReader>
    static std::optional<double> coordinate(const QByteArray& field, const QByteArray& hemisphere, Axis axis,
                                            NumberReader read_number) {
        const CoordinateText text = coordinateText(field, axis);
        const std::optional<double> degrees = read_number(text.degrees);
        const std::optional<double> minutes = read_number(text.minutes);
        if (!degrees || !minutes)
            return std::nullopt;
        return signedDegrees(*degrees, *minutes, firstCharacter(hemisphere), axis);
    }
};

} // namespace trevano
