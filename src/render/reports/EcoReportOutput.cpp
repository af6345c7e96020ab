#include "render/reports/EcoReportOutput.h"

#include "core/reports/EcoResultText.h"
#include "core/reports/EcoWorkbookWriter.h"
#include "core/reports/ReportFileError.h"
#include "render/charts/BarChartPainter.h"
#include "render/charts/EcoChartContents.h"
#include "render/reports/EcoReportLayout.h"
#include "render/reports/PictureFile.h"
#include "render/reports/ReportRenderer.h"
#include "render/reports/ReportStyle.h"

#include <QDir>

#include <cmath>

namespace trevano {

namespace {

QString saveChartPicture(const BarChart& chart, const QSize& size_px, const QString& folder,
                         const char* file_name) {
    const QString path = QDir(folder).filePath(QLatin1String(file_name));
    const QImage picture = BarChartPainter::picture(chart, size_px);
    if (const QString reason = PictureFile::save(picture, path, "JPG", 90); !reason.isEmpty())
        throw ReportFileError(QStringLiteral("The chart picture %1 cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(path), reason));
    return path;
}

} // namespace

EcoReportData EcoReportOutput::reportData(const EcoReportInputs& inputs, const QStringList& result_lines,
                                          const EcoReportFigures& figures, const QDateTime& print_time) {
    EcoReportData data;
    // Drawn at the page's resolution, so the bars and labels stay sharp in print.
    const QSizeF size_pt = EcoReportLayout::chartPictureSizePt();
    const double scale = ReportRenderer::kPdfResolutionDpi / 72.0;
    const QSize size_px(int(std::lround(size_pt.width() * scale)),
                        int(std::lround(size_pt.height() * scale)));
    data.chart1Pic = BarChartPainter::picture(EcoChartContents::violations(figures), size_px);
    data.chart2Pic = BarChartPainter::picture(EcoChartContents::averages(figures), size_px);
    data.memPlateNumber = inputs.plate_number;
    data.memDriver = inputs.driver;
    data.memRemark = inputs.remark;
    data.memPrintDate = ReportStyle::printDate(print_time);
    data.description_lines = EcoResultText::descriptionLines();
    data.setResultLines(result_lines);
    return data;
}

void EcoReportOutput::writeWorkbook(const QString& path, const EcoReportInputs& inputs,
                                    const EcoReportFigures& summary, const QList<EcoFileFigures>& rows,
                                    const QSize& chart_size_px, const QString& picture_folder) {
    EcoWorkbookContent content;
    content.plate_number = inputs.plate_number;
    content.driver = inputs.driver;
    content.remark = inputs.remark;
    content.summary = summary;
    content.rows = rows;
    try {
        content.chart1_jpeg_path = saveChartPicture(EcoChartContents::violations(summary), chart_size_px,
                                                    picture_folder, kChart1FileName);
        content.chart2_jpeg_path = saveChartPicture(EcoChartContents::averages(summary), chart_size_px,
                                                    picture_folder, kChart2FileName);
    } catch (const ReportFileError& error) {
        // The pictures are only a step: the message is about the workbook the user asked for.
        throw ReportFileError(QStringLiteral("The workbook %1 cannot be written. %2")
                                  .arg(QDir::toNativeSeparators(path), error.message()));
    }
    EcoWorkbookWriter::write(path, content);
}

} // namespace trevano
