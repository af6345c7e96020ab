#include "Commands.h"
#include "LibraryToRead.h"

#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/reports/EcoResultText.h"
#include "core/reports/ReportFileError.h"

#include "render/charts/BarChartPainter.h"
#include "render/reports/EcoReportLayout.h"
#include "render/reports/EcoReportOutput.h"
#include "render/reports/ReportRenderer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace trevano::cli {

namespace {

constexpr double kThresholdMinG = 0.1;
constexpr double kThresholdMaxG = 2.0;
constexpr const char* kUsage =
    "usage: trevano-cli eco --db PATH|URL [--vehicle NAME]... [--thresholds X,Y,Z] [--plate T] [--driver T] "
    "[--remark T] [--xlsx FILE] [--pdf FILE]\n";

struct EcoArguments {
    QString database_path;
    QStringList vehicles; // every vehicle when empty
    std::array<double, kEcoAxisCount> thresholds_g{0.5, 0.5, 0.5};
    QString plate, driver, remark;
    QString xlsx_path, pdf_path;
};

bool parseThresholds(const QString& text, std::array<double, kEcoAxisCount>& thresholds) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != kEcoAxisCount)
        return false;
    for (int axis = 0; axis < kEcoAxisCount; ++axis) {
        bool ok = false;
        const double value = parts[axis].trimmed().toDouble(&ok);
        if (!ok || value < kThresholdMinG - 1e-9 || value > kThresholdMaxG + 1e-9)
            return false;
        thresholds[axis] = value;
    }
    return true;
}

// Empty error = parsed.
QString parse(const QStringList& arguments, EcoArguments& parsed) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size())
            return QStringLiteral("option '%1' needs a value").arg(option);
        const QString value = arguments[++i];
        if (option == QLatin1String("--db"))
            parsed.database_path = value;
        else if (option == QLatin1String("--thresholds")) {
            if (!parseThresholds(value, parsed.thresholds_g))
                return QStringLiteral("--thresholds takes three numbers from 0.1 to 2.0, e.g. 0.5,0.3,0.7");
        } else if (option == QLatin1String("--vehicle")) {
            if (value.trimmed().isEmpty())
                return QStringLiteral("--vehicle needs a name");
            parsed.vehicles << value;
        } else if (option == QLatin1String("--plate"))
            parsed.plate = value;
        else if (option == QLatin1String("--driver"))
            parsed.driver = value;
        else if (option == QLatin1String("--remark"))
            parsed.remark = value;
        else if (option == QLatin1String("--xlsx"))
            parsed.xlsx_path = value;
        else if (option == QLatin1String("--pdf"))
            parsed.pdf_path = value;
        else
            return QStringLiteral("unexpected argument '%1'").arg(option);
    }
    if (parsed.database_path.isEmpty())
        return QStringLiteral("--db is required");
    return QString();
}

// The workbook's chart pictures are as large as the window's charts; the page's are
// drawn at the page's resolution. Both come from the figures, as in the viewer.
void writeOutputs(const EcoArguments& arguments, const EcoReportFigures& figures,
                  const QStringList& result_lines) {
    const EcoReportInputs inputs{arguments.plate, arguments.driver, arguments.remark};
    if (!arguments.xlsx_path.isEmpty()) {
        // Private pictures: several reports may be written at once from a script.
        QTemporaryDir picture_folder;
        if (!picture_folder.isValid())
            throw ReportFileError(QStringLiteral("No temporary folder for the chart pictures: %1")
                                      .arg(picture_folder.errorString()));
        EcoReportOutput::writeWorkbook(
            arguments.xlsx_path, inputs, figures, figures.files,
            QSize(BarChartPainter::kLayoutWidthPx, BarChartPainter::kLayoutHeightPx), picture_folder.path());
    }
    if (!arguments.pdf_path.isEmpty())
        ReportRenderer::savePdf(arguments.pdf_path,
                                EcoReportLayout::document(EcoReportOutput::reportData(
                                    inputs, result_lines, figures, QDateTime::currentDateTime())));
}

} // namespace

std::unique_ptr<QCoreApplication> makeDrawingApplication(int& argc, char** argv) {
    // Charts and pages are drawn into files, never onto a screen: the off-screen platform
    // works with no display at all (and with one that cannot be reached).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// eco --db PATH [...]: the ECO Drive Report over the library: the five result lines,
// and on request the workbook and the report page as PDF.
int runEco(const QStringList& arguments) {
    QTextStream err(stderr);
    EcoArguments parsed;
    if (const QString error = parse(arguments, parsed); !error.isEmpty()) {
        err << "trevano-cli eco: " << error << "\n" << kUsage;
        return 2;
    }
    try {
        std::optional<Library> library = openLibraryToRead(parsed.database_path, err);
        if (!library)
            return 1;
        const EcoReportFigures figures = library->requireLibraryTables()
                                             ? library->ecoFigures(parsed.thresholds_g, parsed.vehicles)
                                             : EcoReportFigures{};
        if (figures.isEmpty()) {
            err << "There are no rows in the database (no G-sensor sample in "
                << library->address().displayText()
                << (parsed.vehicles.isEmpty() ? QString() : QStringLiteral(" of those vehicles")) << ")\n";
            return 1;
        }
        const QStringList lines = EcoResultText::resultLines(figures, QLatin1Char('.'));
        QTextStream out(stdout);
        for (const QString& line : lines)
            out << line << "\n";
        out.flush();
        writeOutputs(parsed, figures, lines);
        return 0;
    } catch (const DatabaseError& error) {
        err << "trevano-cli eco: " << error.message() << "\n";
    } catch (const ReportFileError& error) {
        err << "trevano-cli eco: " << error.message() << "\n";
    }
    return 1;
}

} // namespace trevano::cli
