#include "core/card/rules/GoProCardRule.h"

#include "core/card/CardPath.h"

#include <QRegularExpression>

namespace trevano {

// Based on the maker's file naming support page: GH (AVC) or GX (HEVC) + chapter 01..99 +
// recording number nnnn; older cameras GOPRnnnn for the first file and GP01nnnn, GP02nnnn…
// for the chapters after it; .THM thumbnails and .LRV low-resolution copies (GL prefix).
std::optional<CardFile> GoProCardRule::read(const QString& relative_path) const {
    static const QRegularExpression kChaptered(QStringLiteral("^(G[HX])(\\d{2})(\\d{4})\\.mp4$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kFirst(QStringLiteral("^GOPR(\\d{4})\\.mp4$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kLater(QStringLiteral("^GP(\\d{2})(\\d{4})\\.mp4$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    QString family;
    QString number;
    int part_number = 0;
    if (const QRegularExpressionMatch m = kChaptered.match(path.file_name); m.hasMatch()) {
        family = m.captured(1).toUpper();
        part_number = m.captured(2).toInt();
        number = m.captured(3);
    } else if (const QRegularExpressionMatch m = kFirst.match(path.file_name); m.hasMatch()) {
        family = QStringLiteral("GP");
        part_number = 1;
        number = m.captured(1);
    } else if (const QRegularExpressionMatch m = kLater.match(path.file_name); m.hasMatch()) {
        // GP01 is the chapter after the GOPR file: the second part.
        family = QStringLiteral("GP");
        part_number = m.captured(1).toInt() + 1;
        number = m.captured(2);
    }
    if (family.isEmpty() || part_number < 1)
        return std::nullopt;
    CardFile file;
    file.relative_path = relative_path;
    file.role = ViewRole::Part;
    file.part_number = part_number;
    file.recording_key = path.key(family + number);
    file.side_key = path.key(number);
    return file;
}

std::optional<CardSideFile> GoProCardRule::readSideFile(const QString& relative_path) const {
    static const QRegularExpression kSide(
        QStringLiteral("^(?:G[HXL]\\d{2}(\\d{4})|GOPR(\\d{4})|GP\\d{2}(\\d{4}))\\.(thm|lrv)$"),
        QRegularExpression::CaseInsensitiveOption);
    const CardPath path(relative_path);
    const QRegularExpressionMatch match = kSide.match(path.file_name);
    if (!match.hasMatch())
        return std::nullopt;
    CardSideFile side;
    side.relative_path = relative_path;
    side.side_key = path.key(match.captured(1) + match.captured(2) + match.captured(3));
    return side;
}

} // namespace trevano
