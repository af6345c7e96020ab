#include "core/card/rules/ThinkwareCardRule.h"

#include "core/card/CardPath.h"
#include "core/card/CardStamp.h"

#include <QRegularExpression>

namespace trevano {

namespace {

std::optional<RecordingKind> kindOfFolder(const QString& folder) {
    const QString lower = folder.toLower();
    if (lower == QLatin1String("cont_rec"))
        return RecordingKind::Normal;
    if (lower == QLatin1String("evt_rec"))
        return RecordingKind::Event;
    if (lower == QLatin1String("parking_rec") || lower == QLatin1String("motion_rec"))
        return RecordingKind::Parking;
    if (lower == QLatin1String("manual_rec"))
        return RecordingKind::Manual;
    return std::nullopt;
}

} // namespace

// Based on the maker's manuals: folders cont_rec, evt_rec, parking_rec, motion_rec (and
// manual_rec for the manual button); names of year, month, day, hour, minute, second, view.
std::optional<CardFile> ThinkwareCardRule::read(const QString& relative_path) const {
    static const QRegularExpression kName(
        QStringLiteral("^REC_(\\d{4})_(\\d{2})_(\\d{2})_(\\d{2})_(\\d{2})_(\\d{2})_([FRI])\\.(mp4|avi)$"),
        QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    const std::optional<RecordingKind> kind = kindOfFolder(path.folderAbove(0));
    if (!kind)
        return std::nullopt;
    const QRegularExpressionMatch match = kName.match(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    CardFile file;
    file.start_time = CardStamp::fromMatch(match, 1);
    if (!file.start_time.isValid())
        return std::nullopt;
    file.kind = *kind;
    file.role = CardFile::roleOfViewLetter(match.captured(7).at(0));
    file.relative_path = relative_path;
    return file;
}

} // namespace trevano
