/*
 * Produces the ECO report's fixed texts and its five result lines from EcoReportFigures,
 * formatting numbers through ReportNumberText so the window, report and CLI share one form;
 * workbookMeanText is the workbook's own truncated form.
 */
#include "core/reports/EcoResultText.h"

#include "core/reports/ReportNumberText.h"

namespace trevano {

QStringList EcoResultText::headings() {
    return {QStringLiteral("Default Number:"), QStringLiteral("Average:"),
            QStringLiteral("Number of Violation:"), QStringLiteral("Total Number of Violation:"),
            QStringLiteral("Total File Count:")};
}

QStringList EcoResultText::descriptionLines() {
    return {QStringLiteral("X : Display Quick Start/Stop"), QStringLiteral("Y : Display Quick Turns"),
            QStringLiteral("Z : Display Up/Down Movement")};
}

QString EcoResultText::shortestNumber(double value, QChar decimal_separator) {
    return ReportNumberText::shortest(value, decimal_separator);
}

// Rounds rather than cuts: 0.12345 gives 0.1235, unlike workbookMeanText, which would give 0.1234.
QString EcoResultText::fourDecimals(double value, QChar decimal_separator) {
    return ReportNumberText::fixed(value, 4, decimal_separator);
}

QString EcoResultText::workbookMeanText(double value) {
    // Cut from the plain decimal form: an exponent form (1.2e-05) cut to six characters
    // would read as a number a hundred thousand times too large.
    QString text = QString::number(value, 'f', 15);
    // Strips trailing zeros and then the point, stopping once the point is gone so integer digits
    // survive: 2.0 gives 2 and 10.0 gives 10, while 0.123456 becomes 0.123456 before the cut to
    // 0.1234.
    while (text.contains(QLatin1Char('.')) &&
           (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text.left(6);
}

// Each line begins with the matching heading, so the five lines replace headings() one for one;
// the averages are means over files, not over samples.
QStringList EcoResultText::resultLines(const EcoReportFigures& figures, QChar sep) {
    const auto& t = figures.thresholds_g;
    const auto& v = figures.violation_total;
    return {
        QStringLiteral("Default Number:X: %1 , Y: %2 , Z: %3")
            .arg(shortestNumber(t[0], sep), shortestNumber(t[1], sep), shortestNumber(t[2], sep)),
        QStringLiteral("Average:X:%1 , Y:%2 , Z:%3")
            .arg(fourDecimals(figures.averageOverFiles(0), sep),
                 fourDecimals(figures.averageOverFiles(1), sep),
                 fourDecimals(figures.averageOverFiles(2), sep)),
        QStringLiteral("Number of Violation:X:%1 , Y:%2 , Z:%3").arg(v[0]).arg(v[1]).arg(v[2]),
        QStringLiteral("Total Number of Violation:%1").arg(figures.totalViolations()),
        QStringLiteral("Total File Count:%1").arg(figures.fileCount()),
    };
}

} // namespace trevano
