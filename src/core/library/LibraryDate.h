#pragma once

#include "core/card/CardFile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace trevano {

// How file_info stores a recording's local time: a day number (whole days since
// 30 December 1899, so 31 December 1899 is 1) and the seconds since local midnight.
class LibraryDate {
public:
    static QDate epoch() { return QDate(1899, 12, 30); }
    static qint64 dayNumber(QDate date) { return epoch().daysTo(date); }
    static QDate dateOfDay(qint64 day_number) { return epoch().addDays(day_number); }
    static qint64 secondsOfDay(QTime time) { return time.hour() * 3600 + time.minute() * 60 + time.second(); }
    static QTime timeOfSeconds(qint64 seconds) { return QTime(0, 0).addSecs(int(seconds % 86400)); }
    static QDateTime localDateTime(qint64 day_number, qint64 seconds) {
        return QDateTime(dateOfDay(day_number), timeOfSeconds(seconds));
    }
    // The date and time the library stores for a recording: the start time in its name
    // when it has one, else the file's modification time (which a copy without file
    // times sets to the day of the copy).
    static QDateTime recordingTime(const QString& file_name, const QDateTime& file_time);
    // The same for a file another make's rule has read (FolderScanner::otherMakeFile): the
    // start time its name writes, when it writes one.
    static QDateTime recordingTime(const std::optional<CardFile>& other_make_file, const QString& file_name,
                                   const QDateTime& file_time);
};

// The date part of the file list's date-time text: always ten characters, chosen
// from the user's short-date pattern so the list reads in the user's order.
class ShortDatePattern {
public:
    // Pattern for rows filled from a folder choice.
    static QString folderListPattern(const QString& locale_pattern);
    // Pattern for rows filled from the library (falls back to "yyyy-MM-dd").
    static QString libraryPattern(const QString& locale_pattern);
    // "date HH:mm:ss" of a local time, with the date in the given pattern.
    static QString dateTimeText(const QDateTime& local_time, const QString& date_pattern);
    // The same from the stored values, the time always "%.2d:%.2d:%.2d".
    static QString dateTimeText(qint64 day_number, qint64 seconds, const QString& date_pattern);
};

} // namespace trevano
