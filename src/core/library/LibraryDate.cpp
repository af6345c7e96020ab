#include "core/library/LibraryDate.h"

#include "core/library/RecordingName.h"

#include <array>
#include <utility>

namespace trevano {

namespace {

using PatternPair = std::pair<const char*, const char*>;

// The user's pattern, widened to two-digit days and months.
constexpr std::array<PatternPair, 7> kFolderListPatterns{{
    {"d/M/yyyy", "dd/MM/yyyy"},
    {"d-M-yyyy", "dd-MM-yyyy"},
    {"d.M.yyyy", "dd.MM.yyyy"},
    {"yyyy/M/d", "yyyy/MM/dd"},
    {"yyyy-M-d", "yyyy-MM-dd"},
    {"yyyy.M.d", "yyyy.MM.dd"},
    {"M/d/yyyy", "MM/dd/yyyy"},
}};

constexpr std::array<PatternPair, 13> kLibraryPatterns{{
    {"d/M/yyyy", "dd/MM/yyyy"},
    {"dd/MM/yyyy", "dd/MM/yyyy"},
    {"d-M-yyyy", "dd-MM-yyyy"},
    {"dd-MM-yyyy", "dd-MM-yyyy"},
    {"d.M.yyyy", "dd.MM.yyyy"},
    {"dd.MM.yyyy", "dd.MM.yyyy"},
    {"yyyy/M/d", "yyyy/MM/dd"},
    {"yyyy/MM/dd", "yyyy/MM/dd"},
    {"yyyy-M-d", "yyyy-MM-dd"},
    {"yyyy.M.d", "yyyy.MM.dd"},
    {"yyyy.MM.dd", "yyyy.MM.dd"},
    {"M/d/yyyy", "MM/dd/yyyy"},
    {"MM/dd/yyyy", "MM/dd/yyyy"},
}};

constexpr const char* kFallbackPattern = "yyyy-MM-dd";

template <std::size_t N> const char* lookUp(const std::array<PatternPair, N>& table, const QString& pattern) {
    for (const auto& [from, to] : table)
        if (pattern == QLatin1String(from))
            return to;
    return nullptr;
}

} // namespace

QDateTime LibraryDate::recordingTime(const QString& file_name, const QDateTime& file_time) {
    const QDateTime named = RecordingName::startTime(file_name);
    return named.isValid() ? named : file_time;
}

QDateTime LibraryDate::recordingTime(const std::optional<CardFile>& other_make_file, const QString& file_name,
                                     const QDateTime& file_time) {
    if (other_make_file && other_make_file->start_time.isValid())
        return other_make_file->start_time;
    return recordingTime(file_name, file_time);
}

QString ShortDatePattern::folderListPattern(const QString& locale_pattern) {
    if (const char* pattern = lookUp(kFolderListPatterns, locale_pattern))
        return QLatin1String(pattern);
    // Any other pattern would not give the ten-character date the list is read by.
    return libraryPattern(locale_pattern);
}

QString ShortDatePattern::libraryPattern(const QString& locale_pattern) {
    const char* pattern = lookUp(kLibraryPatterns, locale_pattern);
    return QLatin1String(pattern ? pattern : kFallbackPattern);
}

QString ShortDatePattern::dateTimeText(const QDateTime& local_time, const QString& date_pattern) {
    return local_time.date().toString(date_pattern) + QLatin1Char(' ') +
           local_time.time().toString(QStringLiteral("HH:mm:ss"));
}

QString ShortDatePattern::dateTimeText(qint64 day_number, qint64 seconds, const QString& date_pattern) {
    return LibraryDate::dateOfDay(day_number).toString(date_pattern) +
           QStringLiteral(" %1:%2:%3")
               .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace trevano
