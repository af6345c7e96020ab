#include "PdfProbe.h"

#include "core/reports/EcoResultText.h"
#include "render/reports/EcoReportLayout.h"
#include "render/reports/EcoReportOutput.h"
#include "render/reports/ReportRenderer.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

const QColor kViolationBar(0xd9, 0x53, 0x4f);
const QColor kAverageBar(0x33, 0x7a, 0xb7);

EcoReportFigures figures() {
    EcoReportFigures figures;
    figures.thresholds_g = {0.5, 0.3, 0.7};
    figures.files = {EcoFileFigures{QStringLiteral("rec_141023_081204_1.mp4"), {0.9, 0.2, 1.1}, {4, 3, 7}},
                     EcoFileFigures{QStringLiteral("rec_141023_081214_1.mp4"), {0.5, 0.3, 0.9}, {0, 0, 0}}};
    figures.mean_sum_g = {1.4, 0.5, 2.0};
    figures.violation_total = {4, 3, 7};
    return figures;
}

ReportDocument report(const EcoReportFigures& figures) {
    const QStringList lines = EcoResultText::resultLines(figures, QLatin1Char('.'));
    const EcoReportInputs inputs{QStringLiteral("KL 55"), QStringLiteral("Sam Roe"),
                                 QStringLiteral("Route 9")};
    return EcoReportLayout::document(
        EcoReportOutput::reportData(inputs, lines, figures, QDateTime(QDate(2026, 12, 13), QTime(8, 30, 5))));
}

// Pixels of one colour (give or take antialiasing) inside a region of the picture.
int pixelsOf(const QImage& picture, const QRect& region, const QColor& colour) {
    int count = 0;
    const QRect inside = region.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel(picture.pixel(x, y));
            count += std::abs(pixel.red() - colour.red()) < 12 &&
                     std::abs(pixel.green() - colour.green()) < 12 &&
                     std::abs(pixel.blue() - colour.blue()) < 12;
        }
    return count;
}

} // namespace

class TestRenderEcoReport : public QObject {
    Q_OBJECT

private slots:
    void pdfFileHasTheOnePage() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = QDir(folder.path()).filePath(QStringLiteral("eco.pdf"));
        ReportRenderer::savePdf(pdf, report(figures()));

        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(test::isA4Portrait(pages.first()));
        const QString text = test::pdfText(pdf);
        for (const char* expected :
             {"ECO Drive Report", "2026/12/13 08:30:05", "Vehicle", "Plate Number", "KL 55", "Driver",
              "Sam Roe", "Remark", "Route 9", "Description", "X : Display Quick Start/Stop", "Result",
              "Default Number:X: 0.5 , Y: 0.3 , Z: 0.7", "Average:X:0.7000 , Y:0.2500 , Z:1.0000",
              "Number of Violation:X:4 , Y:3 , Z:7", "Total Number of Violation:14", "Total File Count:2",
              "Charts", "1 of 1"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // The charts are pictures on the page: their titles and legend are not text.
        QVERIFY(!text.contains(QLatin1String("Default Value")));
    }

    void pdfWriterInMemory() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(ReportRenderer::kPdfResolutionDpi);
            QVERIFY(ReportRenderer::render(writer, ReportRenderer::kPdfResolutionDpi, report(figures())));
        }
        QVERIFY(buffer.data().startsWith("%PDF-"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = QDir(folder.path()).filePath(QStringLiteral("memory.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(buffer.data()), buffer.data().size());
        file.close();
        QCOMPARE(test::pdfPageSizes(pdf).size(), 1);
        QVERIFY(test::pdfText(pdf).contains(QLatin1String("Total Number of Violation:14")));
    }

    void pagePictureShowsTheChartsInTheChartsBlock_data() {
        QTest::addColumn<int>("resolution_dpi");
        QTest::newRow("preview") << 72;
        QTest::newRow("print") << 150;
    }
    void pagePictureShowsTheChartsInTheChartsBlock() {
        QFETCH(int, resolution_dpi);
        const ReportDocument document = report(figures());
        QCOMPARE(document.pages.size(), 1);
        const QImage page = ReportRenderer::pagePicture(document.pages.first(), resolution_dpi);
        // A4 at the resolution.
        QVERIFY(std::abs(page.width() - 210.0 / 25.4 * resolution_dpi) <= 1);
        QVERIFY(std::abs(page.height() - 297.0 / 25.4 * resolution_dpi) <= 1);

        // The title band's dark end at the top left, inside the margin.
        const double mm = resolution_dpi / 25.4;
        const QColor band(page.pixel(int(12 * mm), int(13 * mm)));
        QVERIFY2(band.blue() > band.red() + 40 && band.lightness() < 110, qPrintable(band.name()));
        // The margins stay white.
        QCOMPARE(QColor(page.pixel(int(5 * mm), int(5 * mm))), QColor(Qt::white));

        // The violation bars sit in the left half of the chart block, the averages in the right.
        const QRect lower_half(0, page.height() / 3, page.width() / 2, page.height() / 3);
        const QRect lower_right(page.width() / 2, page.height() / 3, page.width() / 2, page.height() / 3);
        QVERIFY(pixelsOf(page, lower_half, kViolationBar) > 20);
        QCOMPARE(pixelsOf(page, lower_right, kViolationBar), 0);
        QVERIFY(pixelsOf(page, lower_right, kAverageBar) > 20);
        QCOMPARE(pixelsOf(page, lower_half, kAverageBar), 0);
        // Nothing below the footer's line but its text.
        QCOMPARE(pixelsOf(page, QRect(0, int(page.height() * 0.8), page.width(), int(page.height() * 0.15)),
                          kViolationBar),
                 0);
    }

    void barsKeepTheirShareAsTheAxisGrows() {
        EcoReportFigures few = figures();
        EcoReportFigures many = figures();
        many.violation_total = {40, 30, 70};
        const QImage few_page = ReportRenderer::pagePicture(report(few).pages.first(), 72);
        const QImage many_page = ReportRenderer::pagePicture(report(many).pages.first(), 72);
        const QRect charts(0, few_page.height() / 3, few_page.width() / 2, few_page.height() / 3);
        // Ten times the violations: the axis grows with the total, so the bars cover the same area.
        QVERIFY(
            std::abs(pixelsOf(few_page, charts, kViolationBar) - pixelsOf(many_page, charts, kViolationBar)) <
            pixelsOf(few_page, charts, kViolationBar) / 5);
        // Before any report every bar is at 0.
        const QImage empty = ReportRenderer::pagePicture(report(EcoReportFigures()).pages.first(), 72);
        QVERIFY(pixelsOf(empty, charts, kViolationBar) < 10);
    }
};

QTEST_MAIN(TestRenderEcoReport)
#include "tst_render_eco_report.moc"
