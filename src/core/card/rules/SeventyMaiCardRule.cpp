#include "core/card/rules/SeventyMaiCardRule.h"

#include "core/card/CardPath.h"
#include "core/card/CardStamp.h"

#include <QRegularExpression>

namespace trevano {

namespace {

bool isKindFolder(const QString& folder) {
    for (const char* name : {"Normal", "Event", "Parking"})
        if (folder.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The make's usual card: NO/EV/PA + YYYYMMDD-HHMMSS + file number + F front, B or R rear, in
// Normal, Event, Parking (a Front/Back level may sit below); no maker's page on it was found.
std::optional<CardFile> SeventyMaiCardRule::read(const QString& relative_path) const {
    static const QRegularExpression kName(
        QStringLiteral(
            "^(NO|EV|PA)(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})(\\d{2})(?:-(\\d{1,6}))?([FBR]?)\\.mp4$"),
        QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    if (!isKindFolder(path.folderAbove(0)) && !isKindFolder(path.folderAbove(1)))
        return std::nullopt;
    const QRegularExpressionMatch match = kName.match(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    CardFile file;
    file.start_time = CardStamp::fromMatch(match, 2);
    if (!file.start_time.isValid())
        return std::nullopt;
    const QString prefix = match.captured(1).toUpper();
    file.kind = prefix == QLatin1String("EV")   ? RecordingKind::Event
                : prefix == QLatin1String("PA") ? RecordingKind::Parking
                                                : RecordingKind::Normal;
    file.role =
        CardFile::roleOfViewLetter(match.captured(9).isEmpty() ? QLatin1Char('F') : match.captured(9).at(0));
    file.relative_path = relative_path;
    return file;
}

} // namespace trevano
