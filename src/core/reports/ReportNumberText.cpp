/*
 * Formats report numbers with QString::number, which writes '.' as its decimal point whatever the
 * locale, then swaps in the chosen separator.
 */
#include "core/reports/ReportNumberText.h"

#include "core/common/DecimalCommaMode.h"

namespace trevano {

namespace {

QString withSeparator(QString text, QChar decimal_separator) {
    if (decimal_separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimal_separator);
    return text;
}

} // namespace

QChar ReportNumberText::separatorFor(const QLocale& locale) {
    // Any mode other than Comma gives '.'.
    return decimalCommaModeFor(locale) == DecimalCommaMode::Comma ? QLatin1Char(',') : QLatin1Char('.');
}

QString ReportNumberText::shortest(double value, QChar decimal_separator) {
    // 'g' with 15 significant digits may give an exponent form such as 1.2e-05, whose point is
    // swapped as well.
    return withSeparator(QString::number(value, 'g', 15), decimal_separator);
}

QString ReportNumberText::fixed(double value, int decimals, QChar decimal_separator) {
    return withSeparator(QString::number(value, 'f', decimals), decimal_separator);
}

} // namespace trevano
