#pragma once

#include "core/library/LibraryBuilder.h"

#include <QByteArray>
#include <QHash>

// Data-track records made by hand and a reader that serves them by file name, so the
// library's own rules can be tested without video files.
namespace trevano::test {

inline QByteArray gSensorRecord(unsigned char x, unsigned char y, unsigned char z) {
    QByteArray record(18, '\0');
    record[0] = 'M';
    record[1] = char(x);
    record[2] = char(y);
    record[3] = char(z);
    return record;
}

inline QByteArray gpsRecord(const QByteArray& text) {
    QByteArray record = 'G' + text;
    record.resize(128, '\0');
    return record;
}

// A valid fix; latitude "ddmm.mmmm", longitude "dddmm.mmmm".
inline QByteArray validFix(const QByteArray& latitude, char ns, const QByteArray& longitude, char ew,
                           const QByteArray& knots) {
    return gpsRecord("$GPRMC,123519.000,A," + latitude + ',' + ns + ',' + longitude + ',' + ew + ',' + knots +
                     ",84.4,231014,,,A*6A\r\n");
}

struct FakeRecordings {
    QHash<QString, QList<QByteArray>> records_by_name; // file name -> records
    QStringList unreadable;                            // file names that cannot be read

    SampleRecordReader reader() const {
        return [*this](const QString& path) {
            const QString name = path.section('/', -1);
            SampleRecords result;
            if (unreadable.contains(name)) {
                result.readable = false;
                result.error = QStringLiteral("Permission denied");
                return result;
            }
            result.records = records_by_name.value(name);
            return result;
        };
    }
};

inline BuildEntry entry(const QString& name,
                        const QDateTime& time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19)),
                        const QString& folder = QStringLiteral("/card/DCIM")) {
    return BuildEntry{name, folder, time, QStringLiteral("1048576")};
}

} // namespace trevano::test
