#pragma once

#include <QChar>
#include <QString>

class QLocale;

namespace trevano {

// Numbers as the reports write them.
class ReportNumberText {
public:
    // The separator user-visible numbers get: "," for a decimal-comma locale, else ".".
    static QChar separatorFor(const QLocale& locale);
    // Shortest decimal form (up to 15 significant digits): 0.5, 1, 37.566535, -0.123456789.
    static QString shortest(double value, QChar decimal_separator);
    // Fixed decimals: fixed(0.12345, 4) is 0.1235 (with the given separator).
    static QString fixed(double value, int decimals, QChar decimal_separator);
};

} // namespace trevano
