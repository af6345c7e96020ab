#include "core/card/rules/BlackVueCardRule.h"

#include "core/card/CardPath.h"
#include "core/card/CardStamp.h"

#include <QRegularExpression>

namespace trevano {

namespace {

// Based on the maker's help centre: one-minute files YYYYMMDD_HHMMSS_<mode><view> in Record;
// modes N normal, P parking, M manual, E and the event classes it lists (I parking impact,
// O overspeed, A acceleration, T cornering, B braking, R/X/G geofence, D drowsy) event;
// views F front, R rear, I interior.
std::optional<RecordingKind> kindOfMode(QChar mode) {
    switch (mode.toUpper().toLatin1()) {
    case 'N':
        return RecordingKind::Normal;
    case 'P':
        return RecordingKind::Parking;
    case 'M':
        return RecordingKind::Manual;
    case 'E':
    case 'I':
    case 'O':
    case 'A':
    case 'T':
    case 'B':
    case 'R':
    case 'X':
    case 'G':
    case 'D':
        return RecordingKind::Event;
    default:
        return std::nullopt;
    }
}

bool inRecordFolder(const CardPath& path) {
    return path.folderAbove(0).compare(QLatin1String("Record"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<CardFile> BlackVueCardRule::read(const QString& relative_path) const {
    static const QRegularExpression kName(
        QStringLiteral("^((\\d{4})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})_([A-Z]))([FRI])\\.mp4$"),
        QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    if (!inRecordFolder(path))
        return std::nullopt;
    const QRegularExpressionMatch match = kName.match(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<RecordingKind> kind = kindOfMode(match.captured(8).at(0));
    CardFile file;
    file.start_time = CardStamp::fromMatch(match, 2);
    if (!kind || !file.start_time.isValid())
        return std::nullopt;
    file.kind = *kind;
    file.role = CardFile::roleOfViewLetter(match.captured(9).at(0));
    file.relative_path = relative_path;
    file.side_key = path.key(match.captured(1).toUpper());
    return file;
}

std::optional<CardSideFile> BlackVueCardRule::readSideFile(const QString& relative_path) const {
    static const QRegularExpression kName(QStringLiteral("^(\\d{8}_\\d{6}_[A-Z])\\.(gps|3gf)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    if (!inRecordFolder(path))
        return std::nullopt;
    const QRegularExpressionMatch match = kName.match(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    CardSideFile side;
    side.relative_path = relative_path;
    side.side_key = path.key(match.captured(1).toUpper());
    return side;
}

} // namespace trevano
