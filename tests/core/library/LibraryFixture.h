#pragma once

#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include "core/library/LibraryBuilder.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            result.telemetry = RecorderTelemetryReader::fromRecords(records_by_name.value(name));
            return result;
        };
    }
};

inline BuildEntry entry(const QString& name,
                        const QDateTime& time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19)),
                        const QString& folder = QStringLiteral("/card/DCIM")) {
    return BuildEntry{name, folder, time, QStringLiteral("1048576")};
}

// Makes a file or a folder read-only while it lives. Tests run as root, and root passes over
// permission bits; so as root the file system's immutable flag is set instead, which stops
// root too. ok() is false (with the reason) where the file system has no such flag.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path)
        : path_(QFile::encodeName(path)) {
        if (::geteuid() != 0) {
            struct stat status {};
            ok_ = ::stat(path_.constData(), &status) == 0 &&
                  ::chmod(path_.constData(), status.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
            mode_ = status.st_mode;
        } else {
            ok_ = setImmutable(true);
        }
        if (!ok_)
            error_ = QString::fromLocal8Bit(strerror(errno));
    }
    ~ReadOnlyPath() {
        if (!ok_)
            return;
        if (::geteuid() != 0)
            ::chmod(path_.constData(), mode_);
        else
            setImmutable(false);
    }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    bool ok() const { return ok_; }
    QString error() const { return error_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray path_;
    mode_t mode_ = 0;
    bool ok_ = false;
    QString error_;
};

} // namespace trevano::test
