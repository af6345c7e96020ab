#pragma once

#include "core/reports/EcoReportFigures.h"
#include "gui/reports/EcoReportData.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QChartView;

namespace trevano {

// What the user typed for the ECO Drive Report.
struct EcoReportInputs {
    QString plate_number;
    QString driver;
    QString remark;
};

// The report page and the workbook of the ECO Drive Report, made from the figures and
// the two chart views; shared by the window and the command line.
class EcoReportOutput {
public:
    static constexpr const char* kChart1FileName = "chart1.jpg";
    static constexpr const char* kChart2FileName = "chart2.jpg";

    static EcoReportData reportData(const EcoReportInputs& inputs, const QStringList& result_lines,
                                    QChartView& chart1, QChartView& chart2, const QDateTime& print_time);
    // Saves the two chart pictures (at the charts' own size, on white) into
    // picture_folder, replacing earlier ones, then writes the workbook. Throws
    // ReportFileError.
    static void writeWorkbook(const QString& path, const EcoReportInputs& inputs,
                              const EcoReportFigures& summary, const QList<EcoFileFigures>& rows,
                              QChartView& chart1, QChartView& chart2, const QString& picture_folder);
};

} // namespace trevano
