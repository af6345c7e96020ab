/*
 * Writes the ECO report as an .xlsx file with libxlsxwriter: write() opens a workbook in a
 * temporary folder, fills the summary sheet and the per-recording sheet through a small Sheet
 * wrapper, closes the workbook so the library writes it, reads the finished bytes back and hands
 * them to AtomicFile. Each library error in these steps becomes a ReportFileError, and the
 * unique_ptr deleter closes an unfinished workbook when a fill step throws. Row and column numbers
 * passed to the library are zero-based, while formula ranges use the sheet's letters and 1-based
 * rows.
 */
#include "core/reports/EcoWorkbookWriter.h"

#include "core/library/AtomicFile.h"
#include "core/reports/EcoResultText.h"
#include "core/reports/ReportFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <memory>

namespace trevano {

namespace {

// Image offsets are kept in points but the library takes pixels at 96 per inch: 150 pt becomes 200
// px.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Deleter for the workbook handle, so an exception thrown while filling the sheets still closes
// it; write() releases the pointer before its own close so the workbook is not closed twice.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook)
            workbook_close(workbook);
    }
};

// Wraps one worksheet and turns each failed library call into a ReportFileError, so the fill
// functions need no error checks of their own.
class Sheet {
public:
    explicit Sheet(lxw_worksheet* sheet)
        : sheet_(sheet) {}
    void text(int row, int column, const QString& value, lxw_format* format = nullptr) {
        check(worksheet_write_string(sheet_, row, column, value.toUtf8().constData(), format));
    }
    void number(int row, int column, double value, lxw_format* format = nullptr) {
        check(worksheet_write_number(sheet_, row, column, value, format));
    }
    // computed_value must be what the formula evaluates to, or readers that recalculate and
    // readers that do not show different numbers.
    void formula(int row, int column, const QString& formula, double computed_value) {
        check(worksheet_write_formula_num(sheet_, row, column, formula.toUtf8().constData(), nullptr,
                                          computed_value));
    }
    void picture(const QString& path, double offset_x_pt, double offset_y_pt) {
        if (path.isEmpty())
            return;
        // Both pictures are anchored at cell A1 and placed only by their offsets; kChart1OffsetXPt
        // of -10 rounds to -13 px and is raised to 0.
        lxw_image_options options{};
        // A picture cannot stand left of column A: a negative offset ends at the edge.
        options.x_offset = std::max(0, int(std::lround(offset_x_pt * kPixelsPerPoint)));
        options.y_offset = std::max(0, int(std::lround(offset_y_pt * kPixelsPerPoint)));
        const lxw_error error =
            worksheet_insert_image_opt(sheet_, 0, 0, QFile::encodeName(path).constData(), &options);
        if (error != LXW_NO_ERROR)
            throw ReportFileError(
                QStringLiteral("The chart picture %1 cannot be put into the workbook: %2")
                    .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
    }

private:
    static void check(lxw_error error) {
        if (error != LXW_NO_ERROR)
            throw ReportFileError(QStringLiteral("The workbook cannot be filled: %1")
                                      .arg(QString::fromUtf8(lxw_strerror(error))));
    }
    lxw_worksheet* sheet_;
};

void fillSummarySheet(lxw_workbook* workbook, Sheet sheet, const EcoWorkbookContent& content) {
    const EcoReportFigures& summary = content.summary;
    // The format is created on the workbook, which holds it, and shows the averages with four
    // decimals.
    lxw_format* four_decimals = workbook_add_format(workbook);
    format_set_num_format(four_decimals, "0.0000");

    sheet.text(0, 0, QStringLiteral("Plate Number"));
    sheet.text(1, 0, QStringLiteral("Driver"));
    sheet.text(2, 0, QStringLiteral("Remark"));
    sheet.text(0, 1, content.plate_number);
    sheet.text(1, 1, content.driver);
    sheet.text(2, 1, content.remark);
    const char* axis_names[kEcoAxisCount] = {"X", "Y", "Z"};
    sheet.text(4, 0, QStringLiteral("Default Number"));
    sheet.text(5, 0, QStringLiteral("Average"));
    sheet.text(6, 0, QStringLiteral("Number of Violation"));
    for (int axis = 0; axis < kEcoAxisCount; ++axis) {
        sheet.text(3, 1 + axis, QLatin1String(axis_names[axis]));
        sheet.number(4, 1 + axis, EcoResultText::shortestNumber(summary.thresholds_g[axis], '.').toDouble());
        sheet.number(5, 1 + axis, EcoResultText::fourDecimals(summary.averageOverFiles(axis), '.').toDouble(),
                     four_decimals);
        sheet.number(6, 1 + axis, double(summary.violation_total[axis]));
    }
    sheet.text(7, 0, QStringLiteral("Total Number of Violation"));
    // Zero-based row 6 with columns 1 to 3 is the sheet's B7:D7, the per-axis violation totals
    // written in the loop above.
    sheet.formula(7, 1, QStringLiteral("=SUM(B7:D7)"), double(summary.totalViolations()));
    sheet.text(8, 0, QStringLiteral("Total File Count"));
    sheet.number(8, 1, summary.fileCount());

    sheet.picture(content.chart1_jpeg_path, EcoWorkbookWriter::kChart1OffsetXPt,
                  EcoWorkbookWriter::kChart1OffsetYPt);
    sheet.picture(content.chart2_jpeg_path, EcoWorkbookWriter::kChart2OffsetXPt,
                  EcoWorkbookWriter::kChart2OffsetYPt);
}

void fillFileSheet(lxw_workbook* workbook, Sheet sheet, const QList<EcoFileFigures>& rows) {
    lxw_format* violated = workbook_add_format(workbook);
    format_set_pattern(violated, LXW_PATTERN_SOLID);
    format_set_bg_color(violated, LXW_COLOR_YELLOW);

    const QStringList header = {
        QStringLiteral("Index"), QStringLiteral("File Name"), QStringLiteral("X"), QStringLiteral("X Count"),
        QStringLiteral("Y"),     QStringLiteral("Y Count"),   QStringLiteral("Z"), QStringLiteral("Z Count")};
    for (int column = 0; column < header.size(); ++column)
        sheet.text(0, column, header[column]);

    // Running sums of the values the sheet actually holds, used below as the cached results of the
    // SUM and AVERAGE formulas.
    std::array<double, kEcoAxisCount> listed_mean_sum{};
    std::array<double, kEcoAxisCount> count_sum{};
    for (int i = 0; i < rows.size(); ++i) {
        const EcoFileFigures& file = rows[i];
        const int row = i + 1;
        sheet.number(row, 0, i + 1);
        sheet.text(row, 1, file.fname);
        for (int axis = 0; axis < kEcoAxisCount; ++axis) {
            // The mean is listed as its cut text; stored as the number that text reads as,
            // so the AVERAGE row below computes over it.
            const double listed_mean = EcoResultText::workbookMeanText(file.mean_abs_g[axis]).toDouble();
            listed_mean_sum[axis] += listed_mean;
            count_sum[axis] += double(file.violation_count[axis]);
            // Axis a takes columns 2+2a and 3+2a, that is C/D, E/F and G/H; a mean cell is filled
            // yellow when that file has any violation on that axis.
            sheet.number(row, 2 + 2 * axis, listed_mean, file.violation_count[axis] > 0 ? violated : nullptr);
            sheet.number(row, 3 + 2 * axis, double(file.violation_count[axis]));
        }
    }

    const int n = int(rows.size());
    // Data fills zero-based rows 1..n, which the sheet numbers 2..n+1: with 3 recordings the
    // ranges run from row 2 to row 4.
    const int last_data_row = n + 1; // in the sheet's own 1-based numbering
    const char* columns[kEcoAxisCount][2] = {{"C", "D"}, {"E", "F"}, {"G", "H"}};
    // The two footer rows follow directly after the last data row.
    sheet.text(n + 1, 0, QStringLiteral("Number of Violation"));
    sheet.text(n + 2, 0, QStringLiteral("Average"));
    for (int axis = 0; axis < kEcoAxisCount; ++axis) {
        sheet.formula(
            n + 1, 3 + 2 * axis,
            QStringLiteral("=SUM(%1%2:%1%3)").arg(QLatin1String(columns[axis][1])).arg(2).arg(last_data_row),
            count_sum[axis]);
        // With no rows the average is an error in a spreadsheet; 0 is the closest number to cache.
        sheet.formula(n + 2, 2 + 2 * axis,
                      QStringLiteral("=AVERAGE(%1%2:%1%3)")
                          .arg(QLatin1String(columns[axis][0]))
                          .arg(2)
                          .arg(last_data_row),
                      n > 0 ? listed_mean_sum[axis] / n : 0.0);
    }
}

} // namespace

// The library writes the file to partial_path only when the workbook is closed, so the bytes are
// read after that close; scratch and its contents are removed when the function returns, whether
// it succeeds or throws.
void EcoWorkbookWriter::write(const QString& path, const EcoWorkbookContent& content) {
    const QString shown_path = QDir::toNativeSeparators(path);
    // The library writes the workbook into a private folder; the finished bytes then go
    // through the one safe save, which checks every write on the target's disk and
    // leaves an earlier workbook as it was on any failure.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw ReportFileError(QStringLiteral("The workbook %1 cannot be written: no temporary folder: %2")
                                  .arg(shown_path, scratch.errorString()));
    const QString partial_path = scratch.filePath(QStringLiteral("workbook.xlsx"));
    const QByteArray scratch_folder = QFile::encodeName(scratch.path());

    lxw_workbook_options options{};
    // The library's own temporary files also go into the scratch folder.
    options.tmpdir = const_cast<char*>(scratch_folder.constData());
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(QFile::encodeName(partial_path).constData(), &options));
    if (!workbook)
        throw ReportFileError(QStringLiteral("The workbook %1 cannot be created").arg(shown_path));
    lxw_worksheet* summary = workbook_add_worksheet(workbook.get(), kSummarySheet);
    lxw_worksheet* files = workbook_add_worksheet(workbook.get(), kFileSheet);
    fillSummarySheet(workbook.get(), Sheet(summary), content);
    fillFileSheet(workbook.get(), Sheet(files), content.rows);
    // Cleared first so a nonzero value after the close comes from that close and not from an
    // earlier call.
    errno = 0;
    // release() hands ownership to this explicit close, whose result the deleter would otherwise
    // discard.
    const lxw_error error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR) {
        // The library names its step; the system's error number, when it set one, says why.
        const int error_number = errno;
        QString reason = QString::fromUtf8(lxw_strerror(error));
        if (error_number != 0)
            reason += QStringLiteral(" (%1)").arg(AtomicFile::reasonFor(error_number));
        throw ReportFileError(
            QStringLiteral("The workbook %1 cannot be written: %2").arg(shown_path, reason));
    }

    QFile finished(partial_path);
    if (!finished.open(QIODevice::ReadOnly))
        throw ReportFileError(
            QStringLiteral("The workbook %1 cannot be written: %2").arg(shown_path, finished.errorString()));
    const QByteArray bytes = finished.readAll();
    // readAll returns no failure result of its own; a failed or short read shows only through
    // error().
    if (finished.error() != QFileDevice::NoError)
        throw ReportFileError(
            QStringLiteral("The workbook %1 cannot be written: %2").arg(shown_path, finished.errorString()));
    const AtomicFile::Result saved = AtomicFile::save(path, bytes);
    if (!saved.saved())
        throw ReportFileError(
            QStringLiteral("The workbook %1 cannot be written: %2").arg(shown_path, saved.reason));
}

} // namespace trevano
