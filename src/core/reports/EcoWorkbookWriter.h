#pragma once

#include "core/reports/EcoWorkbookContent.h"

namespace trevano {

// Writes the ECO Drive Report workbook (.xlsx): "Sheet1" with the inputs, the figures
// and the two chart pictures, "Sheet2" with one row per recording, the SUM and AVERAGE
// rows. Formulas carry their computed values, so readers that do not recalculate show
// the right numbers. The workbook is assembled in a private temporary folder and then
// saved through AtomicFile, so a failure (a full disk, say) leaves an earlier workbook
// intact. Throws ReportFileError naming the file and the reason.
class EcoWorkbookWriter {
public:
    static constexpr const char* kSummarySheet = "Sheet1";
    static constexpr const char* kFileSheet = "Sheet2";
    // Where the chart pictures go on the first sheet, in points from cell A1.
    static constexpr double kChart1OffsetXPt = -10, kChart1OffsetYPt = 150;
    static constexpr double kChart2OffsetXPt = 280, kChart2OffsetYPt = 150;

    static void write(const QString& path, const EcoWorkbookContent& content);
};

} // namespace trevano
