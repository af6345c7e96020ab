#pragma once

#include "core/reports/EcoReportFigures.h"
#include "render/reports/EcoReportData.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

namespace trevano {

// What the user typed for the ECO Drive Report.
struct EcoReportInputs {
    QString plate_number;
    QString driver;
    QString remark;
};

// The report page and the workbook of the ECO Drive Report, made from the figures;
// shared by the window and the command line, so both print the same charts.
class EcoReportOutput {
public:
    static constexpr const char* kChart1FileName = "chart1.jpg";
    static constexpr const char* kChart2FileName = "chart2.jpg";

    static EcoReportData reportData(const EcoReportInputs& inputs, const QStringList& result_lines,
                                    const EcoReportFigures& figures, const QDateTime& print_time);
    // Saves the two chart pictures (chart_size_px each, on white) into picture_folder,
    // replacing earlier ones, then writes the workbook. Throws ReportFileError.
    static void writeWorkbook(const QString& path, const EcoReportInputs& inputs,
                              const EcoReportFigures& summary, const QList<EcoFileFigures>& rows,
                              const QSize& chart_size_px, const QString& picture_folder);
};

} // namespace trevano
