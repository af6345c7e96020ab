#include "core/common/DisplayName.h"

#include <QChar>

namespace trevano {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

enum class LineFeeds { Escaped, Kept };

QString escaped(char32_t code_point) {
    const QString digits = QString::number(uint(code_point), 16).toUpper();
    if (code_point <= 0xFFFF)
        return QStringLiteral("\\u") + digits.rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\\U") + digits.rightJustified(8, QLatin1Char('0'));
}

QString neutralised(const QString& text, LineFeeds line_feeds) {
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        char32_t code_point = unit.unicode();
        qsizetype units = 1;
        if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            code_point = QChar::surrogateToUcs4(unit, text.at(i + 1));
            units = 2;
        }
        const bool kept_line_feed = line_feeds == LineFeeds::Kept && code_point == U'\n';
        if (!kept_line_feed && DisplayName::isNeutralised(code_point))
            result += escaped(code_point);
        else
            result += QStringView(text).mid(i, units);
        i += units - 1;
    }
    return result;
}

} // namespace

bool DisplayName::isNeutralised(char32_t code_point) {
    if (code_point == kZeroWidthNonJoiner || code_point == kZeroWidthJoiner)
        return false;
    // A lone surrogate has no character to show.
    if (QChar::isSurrogate(code_point))
        return true;
    switch (QChar::category(code_point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString DisplayName::singleLine(const QString& text) {
    return neutralised(text, LineFeeds::Escaped);
}

QString DisplayName::multiLine(const QString& text) {
    return neutralised(text, LineFeeds::Kept);
}

} // namespace trevano
