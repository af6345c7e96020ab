#include "core/common/DecimalCommaMode.h"

#include <QLocale>

namespace trevano {

DecimalCommaMode decimalCommaModeFor(const QString& decimal_separator) {
    return decimal_separator == QStringLiteral(",") ? DecimalCommaMode::Comma : DecimalCommaMode::Point;
}

DecimalCommaMode decimalCommaModeFor(const QLocale& locale) {
    // A locale whose separator cannot be read behaves as " ", i.e. Point.
    QString separator = locale.decimalPoint();
    if (separator.isEmpty())
        separator = QStringLiteral(" ");
    return decimalCommaModeFor(separator);
}

} // namespace trevano
