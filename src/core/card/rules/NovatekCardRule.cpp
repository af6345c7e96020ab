#include "core/card/rules/NovatekCardRule.h"

#include "core/card/CardPath.h"
#include "core/card/CardStamp.h"

#include <QRegularExpression>

namespace trevano {

// Based on a maker's manual of this family (YYYY_MMDD_HHMMSS_NNN + A front / B rear, in
// Video/Normal); F/R/I, no letter, and RO/EMR/Event/Parking are the family's other variants.
std::optional<CardFile> NovatekCardRule::read(const QString& relative_path) const {
    static const QRegularExpression kName(
        QStringLiteral(
            "^(\\d{4})_(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})_(\\d{3,6})([FRIAB]?)\\.(mp4|mov|ts)$"),
        QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    const QRegularExpressionMatch match = kName.match(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    CardFile file;
    file.start_time = CardStamp::fromMatch(match, 1);
    if (!file.start_time.isValid())
        return std::nullopt;
    file.role =
        CardFile::roleOfViewLetter(match.captured(8).isEmpty() ? QLatin1Char('F') : match.captured(8).at(0));
    const QString folder = path.folderAbove(0).toUpper();
    if (folder == QLatin1String("RO") || folder == QLatin1String("EMR") || folder == QLatin1String("EVENT"))
        file.kind = RecordingKind::Event;
    else if (folder == QLatin1String("PARKING"))
        file.kind = RecordingKind::Parking;
    file.relative_path = relative_path;
    return file;
}

} // namespace trevano
