#include "core/card/rules/TeslaCardRule.h"

#include "core/card/CardPath.h"
#include "core/card/CardStamp.h"

#include <QRegularExpression>

namespace trevano {

namespace {

// The clips folder holds the files directly or one folder per event (or per day) below it.
std::optional<RecordingKind> kindOfClips(const CardPath& path) {
    for (int levels_up : {0, 1}) {
        const QString folder = path.folderAbove(levels_up);
        if (folder.compare(QLatin1String("RecentClips"), Qt::CaseInsensitive) == 0)
            return RecordingKind::Normal;
        if (folder.compare(QLatin1String("SavedClips"), Qt::CaseInsensitive) == 0 ||
            folder.compare(QLatin1String("SentryClips"), Qt::CaseInsensitive) == 0)
            return RecordingKind::Event;
    }
    return std::nullopt;
}

std::optional<ViewRole> roleOfCamera(const QString& camera) {
    const QString lower = camera.toLower();
    if (lower == QLatin1String("front"))
        return ViewRole::Front;
    if (lower == QLatin1String("back"))
        return ViewRole::Rear;
    if (lower == QLatin1String("left_repeater"))
        return ViewRole::Left;
    if (lower == QLatin1String("right_repeater"))
        return ViewRole::Right;
    if (lower == QLatin1String("left_pillar"))
        return ViewRole::LeftPillar;
    if (lower == QLatin1String("right_pillar"))
        return ViewRole::RightPillar;
    return std::nullopt;
}

QRegularExpressionMatch clipNameMatch(const QString& file_name) {
    static const QRegularExpression kName(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})_(\\d{2})-(\\d{2})-(\\d{2})-([a-z_]+)\\.mp4$"),
        QRegularExpression::CaseInsensitiveOption);
    return kName.match(file_name);
}

} // namespace

bool TeslaCardRule::isClipName(const QString& file_name) {
    const QRegularExpressionMatch match = clipNameMatch(file_name);
    return match.hasMatch() && roleOfCamera(match.captured(7)).has_value();
}

// Based on the owner's manual and public descriptions of the drive: TeslaCam with RecentClips,
// SavedClips and SentryClips, files YYYY-MM-DD_HH-MM-SS-<camera>.mp4 for front, back, the
// left and right repeaters and pillars, and event.json (timestamp, city, est_lat, est_lon,
// reason, camera) in each saved or sentry event's folder.
std::optional<CardFile> TeslaCardRule::read(const QString& relative_path) const {
    const CardPath path(relative_path);
    const std::optional<RecordingKind> kind = kindOfClips(path);
    if (!kind)
        return std::nullopt;
    const QRegularExpressionMatch match = clipNameMatch(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<ViewRole> role = roleOfCamera(match.captured(7));
    CardFile file;
    file.start_time = CardStamp::fromMatch(match, 1);
    if (!role || !file.start_time.isValid())
        return std::nullopt;
    file.kind = *kind;
    file.role = *role;
    file.relative_path = relative_path;
    file.side_key = path.key(QString());
    return file;
}

std::optional<CardSideFile> TeslaCardRule::readSideFile(const QString& relative_path) const {
    const CardPath path(relative_path);
    if (path.file_name.compare(QLatin1String("event.json"), Qt::CaseInsensitive) != 0 ||
        kindOfClips(path) != RecordingKind::Event)
        return std::nullopt;
    CardSideFile side;
    side.relative_path = relative_path;
    side.side_key = path.key(QString());
    side.kind = CardSideKind::EventDescription;
    return side;
}

} // namespace trevano
