#pragma once

#include "core/reports/EcoReportFigures.h"

#include <QChar>
#include <QStringList>

namespace trevano {

// The texts of the ECO Drive Report: the result lines of the window, the report and
// the CLI, the description lines, and the number forms they use.
class EcoResultText {
public:
    // The result lines before anything is computed.
    static QStringList headings();
    static QStringList descriptionLines();
    // The five result lines; numbers use decimal_separator.
    static QStringList resultLines(const EcoReportFigures& figures, QChar decimal_separator);

    // Shortest decimal form (up to 15 significant digits), e.g. 0.5, 1, 0.123456789.
    static QString shortestNumber(double value, QChar decimal_separator);
    // Fixed four decimals, e.g. 0.1235.
    static QString fourDecimals(double value, QChar decimal_separator);
    // A per-recording mean as the workbook lists it: its decimal form cut to its first
    // six characters, with ".", so 0.123456 becomes 0.1234.
    static QString workbookMeanText(double value);
};

} // namespace trevano
