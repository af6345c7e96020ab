#include "../../gui/reports/PdfProbe.h"

#include "render/reports/EventReportLayout.h"
#include "render/reports/ReportRenderer.h"
#include "render/reports/ScreenPrintLayout.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

QImage picture(const QColor& colour) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ReportPanelMemos panel() {
    return {QStringLiteral("0.12"),
            QStringLiteral("-0.34"),
            QStringLiteral("0.98"),
            QStringLiteral("37.5665"),
            QStringLiteral("126.978"),
            QStringLiteral("42"),
            QStringLiteral("2014/10/23 08:12:04")};
}

ReportDocument eventReport() {
    EventReportData data;
    data.picChart = picture(Qt::darkGreen);
    data.picGoogle = picture(Qt::darkCyan);
    data.pictures = {picture(Qt::red), picture(Qt::blue), picture(Qt::yellow)};
    // Captions are the recorder's text: drawn as it is, markup and all.
    data.memos = {QStringLiteral("Lat 37.5665\rLon 126.978"), QStringLiteral("<b>not bold</b>"),
                  QStringLiteral("third")};
    data.memPlateNumber = QStringLiteral("KL 55");
    data.memDriver = QStringLiteral("Sam Roe");
    data.memRemark = QStringLiteral("Route 9");
    data.panel = panel();
    data.memPrintDate = QStringLiteral("2026/12/13 08:30:05");
    return EventReportLayout::document(data);
}

ReportDocument screenPrint() {
    ScreenPrintData data;
    data.Picture1 = picture(Qt::red);
    data.Picture2 = picture(Qt::blue);
    data.panel = panel();
    data.memSpeedUnit = QStringLiteral("km/h");
    data.memPrintDate = QStringLiteral("2026/12/13 08:30:05");
    return ScreenPrintLayout::document(data);
}

} // namespace

class TestRenderCaptureReports : public QObject {
    Q_OBJECT

private slots:
    void pdfPages_data() {
        QTest::addColumn<int>("report");
        QTest::addColumn<QStringList>("orientations");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Event Report") << 0 << QStringList{"portrait", "landscape"}
                                      << QStringList{"Event Report",
                                                     "2026/12/13 08:30:05",
                                                     "Plate Number",
                                                     "KL 55",
                                                     "Sam Roe",
                                                     "Route 9",
                                                     "Sensor",
                                                     "Latitude",
                                                     "37.5665",
                                                     "Date/Time",
                                                     "2014/10/23 08:12:04",
                                                     "G-Sensor",
                                                     "Map",
                                                     "1 of 2",
                                                     "Lon 126.978",
                                                     "<b>not bold</b>",
                                                     "third",
                                                     "2 of 2"};
        QTest::newRow("Image Report") << 1 << QStringList{"portrait"} << QStringList{"Image Report",
                                                                                     "2026/12/13 08:30:05",
                                                                                     "Latitude",
                                                                                     "37.5665",
                                                                                     "Longitude",
                                                                                     "126.978",
                                                                                     "42 km/h",
                                                                                     "Time",
                                                                                     "2014/10/23 08:12:04"};
    }
    void pdfPages() {
        QFETCH(int, report);
        QFETCH(QStringList, orientations);
        QFETCH(QStringList, texts);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = QDir(folder.path()).filePath(QStringLiteral("report.pdf"));
        ReportRenderer::savePdf(pdf, report == 0 ? eventReport() : screenPrint());

        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        QCOMPARE(pages.size(), orientations.size());
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(orientations[i] == QLatin1String("portrait") ? test::isA4Portrait(pages[i])
                                                                  : test::isA4Landscape(pages[i]),
                     qPrintable(orientations[i]));
        const QString text = test::pdfText(pdf);
        for (const QString& expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(expected));
    }

    void picturesLandInTheirFrames() {
        // The Event Report's picture page: red top left, blue top right, yellow bottom left,
        // the fourth frame empty.
        const ReportDocument document = eventReport();
        const QImage page = ReportRenderer::pagePicture(document.pages[1], 72);
        QVERIFY(page.width() > page.height());
        const int w = page.width();
        const int h = page.height();
        QCOMPARE(QColor(page.pixel(w / 4, h / 4)), QColor(Qt::red));
        QCOMPARE(QColor(page.pixel(3 * w / 4, h / 4)), QColor(Qt::blue));
        QCOMPARE(QColor(page.pixel(w / 4, 5 * h / 8)), QColor(Qt::yellow));
        QCOMPARE(QColor(page.pixel(3 * w / 4, 5 * h / 8)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestRenderCaptureReports)
#include "tst_render_capture_reports.moc"
