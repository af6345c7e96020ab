#pragma once

#include <QString>

class QLocale;

namespace trevano {

// How numbers are written where the user's locale and the recorder's texts meet.
// Recorder texts and SQL always use "."; in Comma mode the program swaps "." and ","
// around each conversion between numbers and user-visible text.
enum class DecimalCommaMode : int { Point = 1, Comma = 2 };

// Comma exactly when the decimal separator is the single character ",".
DecimalCommaMode decimalCommaModeFor(const QString& decimal_separator);
DecimalCommaMode decimalCommaModeFor(const QLocale& locale);

} // namespace trevano
