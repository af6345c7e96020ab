/*
 * Tests the ECO report window against a fixture library of three recordings built once into
 * library_. Each test makes its own Window, which pairs the window with scripted dialogs so
 * messages, file answers and modal dialogs can be queued and inspected. A report is made by
 * setting the three G thresholds and clicking Make Report; the tests then read the result text,
 * the bar sets of both charts, the written workbook and chart pictures, the PDF from the preview,
 * and the rendered page. Helpers on the file's own namespace read bar values, split text, and
 * measure coloured or dark areas of a picture.
 */
#include "EcoLibraryFixture.h"
#include "PdfProbe.h"

#include "core/reports/EcoResultText.h"
#include "gui/reports/EcoReportController.h"
#include "gui/reports/EcoReportWindow.h"
#include "gui/reports/ReportPreview.h"
#include "render/reports/ReportRenderer.h"
#include "ui_EcoReportWindow.h"

#include "ScriptedUserDialogs.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

// Expects the chart's first series to be a bar series with at least set_index + 1 sets, and
// returns that set's values in bar order.
QList<double> bars(QChartView* view, int set_index) {
    auto* series = qobject_cast<QBarSeries*>(view->chart()->series().first());
    QList<double> values;
    QBarSet* set = series->barSets().at(set_index);
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

// Empty text gives a list with one empty string, not an empty list, so it compares unequal to an
// empty heading list.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

// The smallest rectangle holding every pixel of the colour (give or take antialiasing).
QRect areaOf(const QImage& picture, const QColor& colour) {
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel(picture.pixel(x, y));
            // A pixel matches when each channel is within 7 of the target, e.g. 0xd9 (217) accepts
            // red 210 to 224; each match widens the bounding rectangle, and no match leaves it
            // empty.
            if (qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.green() - colour.green()) < 8 &&
                qAbs(pixel.blue() - colour.blue()) < 8)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

int darkPixels(const QImage& picture, const QRect& region) {
    int count = 0;
    // Clipping to the picture keeps pixel() in range when the region hangs off an edge, as the
    // axis-label strip left of the bars may.
    const QRect inside = region.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += QColor(picture.pixel(x, y)).lightness() < 128;
    return count;
}

// Lists the archive's member names, one per line.
QString unzipList(const QString& xlsx) {
    return test::runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), xlsx});
}

} // namespace

class TestEcoWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir library_;

    // dialogs is declared before window, so it is built first and outlives the window that holds a
    // reference to it.
    struct Window {
        ScriptedUserDialogs dialogs;
        EcoReportWindow window;
        explicit Window(const QString& program_folder)
            : window(nullptr, dialogs, program_folder) {
            window.show();
        }
        Ui::EcoReportWindow& ui() { return window.ui(); }
        // All three thresholds are set before the click, since the report reads them when the
        // button is pressed.
        void makeReport(double x, double y, double z) {
            ui().sedtGX->setValue(x);
            ui().sedtGY->setValue(y);
            ui().sedtGZ->setValue(z);
            QTest::mouseClick(ui().btnMakeReport, Qt::LeftButton);
        }
    };

private slots:
    void initTestCase() {
        QVERIFY(library_.isValid());
        // Every test opening library_ shares this database; the Excel test copies it so the chart
        // pictures it writes land elsewhere.
        test::buildFixtureLibrary(library_.path(), test::threeRecordings());
    }

    void makeReportFillsResultsAndCharts() {
        Window w(library_.path());
        // Before any report the result holds only the headings and the violation chart shows
        // zeros.
        QCOMPARE(lines(w.ui().memResult->toPlainText()), EcoResultText::headings());
        QCOMPARE(bars(w.ui().Chart1, 0), (QList<double>{0, 0, 0, 0}));
        w.makeReport(0.5, 0.3, 0.7);
        QVERIFY(w.dialogs.messages.isEmpty());
        QCOMPARE(lines(w.ui().memReportDesc->toPlainText()), EcoResultText::descriptionLines());
        QCOMPARE(lines(w.ui().memResult->toPlainText()),
                 (QStringList{"Default Number:X: 0.5 , Y: 0.3 , Z: 0.7",
                              "Average:X:0.7060 , Y:0.2572 , Z:0.9921", "Number of Violation:X:4 , Y:3 , Z:7",
                              "Total Number of Violation:14", "Total File Count:3"}));
        // Three bars for the X, Y and Z counts, then their total, 4 + 3 + 7 = 14.
        QCOMPARE(bars(w.ui().Chart1, 0), (QList<double>{4, 3, 7, 14}));
        QCOMPARE(bars(w.ui().Chart2, 1), (QList<double>{0.5, 0.3, 0.7}));
        // The bar holds (1.125975 + 0.9921) / 3 = 0.706025 exactly, while the text rounds it to
        // 0.7060.
        QVERIFY(qAbs(bars(w.ui().Chart2, 0)[0] - (1.125975 + 0.9921) / 3) < 1e-9); // unrounded
    }

    void decimalCommaLocaleShowsCommasAndCountsTheSame() {
        Window w(library_.path());
        // Only the decimal sign changes with the locale; the counts on the third line stay the
        // same.
        w.window.setLocale(QLocale(QLocale::German, QLocale::Germany));
        w.makeReport(0.5, 0.3, 0.7);
        const QStringList result = lines(w.ui().memResult->toPlainText());
        QCOMPARE(result[0], QStringLiteral("Default Number:X: 0,5 , Y: 0,3 , Z: 0,7"));
        QCOMPARE(result[1], QStringLiteral("Average:X:0,7060 , Y:0,2572 , Z:0,9921"));
        QCOMPARE(result[2], QStringLiteral("Number of Violation:X:4 , Y:3 , Z:7"));
    }

    void reopeningClearsResultsButKeepsInputs() {
        Window w(library_.path());
        w.ui().edtPlateNumber->setText(QStringLiteral("AB 123"));
        w.ui().edtDriver->setText(QStringLiteral("Driver D"));
        w.makeReport(0.5, 0.3, 0.7);
        QVERIFY(!w.window.figures().isEmpty());
        w.window.hide();
        // The controller is handed the already built window, hidden, so reopening goes through the
        // same path as the menu.
        WindowOnDemand<EcoReportWindow> window(w.window);
        EcoReportController controller(window, w.dialogs);
        controller.btnMDataPrintClick();
        // Reopening shows the window as one modal dialog, during which the results and both charts
        // are reset.
        QCOMPARE(w.dialogs.modal_dialogs.size(), 1);
        QCOMPARE(lines(w.ui().memResult->toPlainText()), EcoResultText::headings());
        QCOMPARE(bars(w.ui().Chart1, 0), (QList<double>{0, 0, 0, 0}));
        QCOMPARE(bars(w.ui().Chart2, 1), (QList<double>{0, 0, 0}));
        QCOMPARE(w.ui().edtPlateNumber->text(), QStringLiteral("AB 123"));
        QCOMPARE(w.ui().edtDriver->text(), QStringLiteral("Driver D"));
        QCOMPARE(w.ui().sedtGY->value(), 0.3);
        // "Excel" before a new Make Report asks for one and starts nothing.
        QTest::mouseClick(w.ui().btnDPWriteExcel, Qt::LeftButton);
        // The click is refused by a message alone: no save dialog is asked for.
        QCOMPARE(w.dialogs.messageTexts(), QStringList{"Make Report"});
        QVERIFY(w.dialogs.file_requests.isEmpty());
    }

    void missingDatabaseAndEmptyLibrary() {
        QTemporaryDir empty_folder;
        {
            Window w(empty_folder.path());
            w.makeReport(0.5, 0.5, 0.5);
            QCOMPARE(w.dialogs.messageTexts(),
                     QStringList{"blackbox.db does not exist. Click MakeDB to create it."});
            QCOMPARE(w.dialogs.messages.first().kind, MessageKind::Information);
            QCOMPARE(w.ui().memResult->toPlainText(), QString());
            QCOMPARE(lines(w.ui().memReportDesc->toPlainText()), EcoResultText::descriptionLines());
            // Making a report against a missing database leaves no database behind.
            QVERIFY(!QFile::exists(QDir(empty_folder.path()).filePath("blackbox.db")));
        }
        // A one-entry library in which the report finds no rows, reported by message with no
        // figures kept.
        test::buildFixtureLibrary(empty_folder.path(), {{QStringLiteral("rec_141023_090000_1.mp4"), {}, 2}});
        Window w(empty_folder.path());
        w.makeReport(0.5, 0.5, 0.5);
        QCOMPARE(w.dialogs.messageTexts(), QStringList{"There are no rows in the database"});
        QVERIFY(w.window.figures().isEmpty());
    }

    void excelWritesTheWorkbookAndTheChartPictures() {
        // A fresh program folder keeps chart1.jpg and chart2.jpg, which are written beside
        // blackbox.db, apart from the shared library.
        QTemporaryDir program_folder;
        QVERIFY(QFile::copy(QDir(library_.path()).filePath("blackbox.db"),
                            QDir(program_folder.path()).filePath("blackbox.db")));
        Window w(program_folder.path());
        w.makeReport(0.5, 0.3, 0.7);
        QTemporaryDir out;
        const QString chosen = QDir(out.path()).filePath(QStringLiteral("fleet report"));
        w.dialogs.file_answers << chosen;
        QTest::mouseClick(w.ui().btnDPWriteExcel, Qt::LeftButton);
        QVERIFY2(w.dialogs.messages.isEmpty(), qPrintable(w.dialogs.messageTexts().join('\n')));
        // The chosen name has no extension; the workbook is written with ".xlsx" added.
        const QString xlsx = chosen + QStringLiteral(".xlsx");
        QVERIFY(QFile::exists(xlsx));
        for (const char* name : {"chart1.jpg", "chart2.jpg"}) {
            QImage picture(QDir(program_folder.path()).filePath(QLatin1String(name)));
            QCOMPARE(picture.size(), w.ui().Chart1->viewport()->size());
            // Drawn on white, with the chart on it.
            QCOMPARE(QColor(picture.pixel(1, 1)).lightness() > 240, true);
            // More than eight colours means the picture carries the chart, not just the white
            // ground.
            QVERIFY(picture.convertToFormat(QImage::Format_Indexed8).colorCount() > 8);
        }
        const QStringList members = unzipList(xlsx).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(members.filter(QRegularExpression(QStringLiteral("^xl/media/image\\d\\.jpeg$"))).size(), 2);
        const QString drawing =
            test::runTool(QStringLiteral("unzip"),
                          {QStringLiteral("-p"), xlsx, QStringLiteral("xl/drawings/drawing1.xml")});
        QCOMPARE(drawing.count(QLatin1String("<xdr:pic>")), 2);
        QVERIFY(drawing.contains(QLatin1String("descr=\"chart1.jpg\"")));
        // 150 pt down for both; the second 280 pt (373 px) to the right, the first at the left edge.
        QVERIFY(drawing.contains(QLatin1String("<a:off x=\"0\" y=\"1905000\"/>")));
        // Offsets are in EMU: 150 pt × 12700 = 1905000 down, and 373 px × 9525 = 3552825 across.
        QVERIFY(drawing.contains(QLatin1String("<a:off x=\"3552825\" y=\"1905000\"/>")));
        const QString sheet2 =
            test::runTool(QStringLiteral("unzip"),
                          {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet2.xml")});
        // The second sheet sums its D column with a formula rather than a written total.
        QVERIFY(sheet2.contains(QLatin1String("<f>SUM(D2:D4)</f>")));

        // Cancelling the dialog writes nothing.
        QFile::remove(xlsx);
        QTest::mouseClick(w.ui().btnDPWriteExcel, Qt::LeftButton);
        QVERIFY(!QFile::exists(xlsx));
    }

    void previewOffersPdfAndTheReportPage() {
        Window w(library_.path());
        w.ui().edtPlateNumber->setText(QStringLiteral("AB 123"));
        w.ui().edtDriver->setText(QStringLiteral("Jane Roe"));
        w.ui().edtRemark->setText(QStringLiteral("Night shift"));
        w.makeReport(0.5, 0.3, 0.7);
        QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath(QStringLiteral("eco.pdf"));
        bool previewed = false;
        // Stands in for the user of the preview: other dialogs are closed at once; the preview has
        // its save-as-PDF action triggered with the PDF path queued as the file answer.
        w.dialogs.modal_handler = [&](QDialog* dialog) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
            if (!preview)
                return 0;
            previewed = true;
            QAction* save = preview->findChild<QAction*>(QStringLiteral("actionSavePdf"));
            if (!save)
                return 0;
            w.dialogs.file_answers << pdf;
            save->trigger();
            return 0;
        };
        QTest::mouseClick(w.ui().btnDPPreview, Qt::LeftButton);
        QVERIFY(previewed);
        QVERIFY(QFile::exists(pdf));

        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        QCOMPARE(pages.size(), 1);
        // The report fits one A4 portrait page, hence the "1 of 1" footer expected below.
        QVERIFY(test::isA4Portrait(pages.first()));
        const QString text = test::pdfText(pdf);
        for (const char* expected :
             {"ECO Drive Report", "Plate Number", "AB 123", "Jane Roe", "Night shift",
              "X : Display Quick Start/Stop", "Z : Display Up/Down Movement",
              "Default Number:X: 0.5 , Y: 0.3 , Z: 0.7", "Average:X:0.7060 , Y:0.2572 , Z:0.9921",
              "Total Number of Violation:14", "Total File Count:3", "1 of 1"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // The page carries a date and time of printing, matched by pattern since its value
        // changes.
        QVERIFY(QRegularExpression(QStringLiteral("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}"))
                    .match(text)
                    .hasMatch());
        // The chart pictures are on the page: the bars' value labels are part of the picture, not text.
        QVERIFY(!text.contains(QLatin1String("Default Value")));
    }

    void printedChartsAreWholeRightAfterMakeReport() {
        // The page is drawn from the figures, not from the window's chart views, so it
        // needs no layout pass of the window first: the value axis's labels are there.
        Window w(library_.path());
        w.makeReport(0.5, 0.3, 0.7);
        // The first page is rendered straight from the report document at 150, without showing or
        // laying out the chart views.
        const QImage page = ReportRenderer::pagePicture(w.window.reportDocument().pages.first(), 150);
        const QRect violation_bars = areaOf(page, QColor(0xd9, 0x53, 0x4f));
        QVERIFY(!violation_bars.isEmpty());
        // A 50-pixel-wide strip starting 60 pixels left of the violation bars, as tall as they
        // are, where the value axis labels are drawn.
        const QRect value_axis_labels(violation_bars.left() - 60, violation_bars.top(), 50,
                                      violation_bars.height());
        QVERIFY2(darkPixels(page, value_axis_labels) > 20, "no value axis labels beside the bars");
    }

    void pdfFailureIsReported() {
        Window w(library_.path());
        w.dialogs.file_answers << QStringLiteral("/no/such/folder/eco.pdf");
        // A file in a folder that does not exist cannot be written, so the save returns an empty
        // path.
        QCOMPARE(ReportPreview::savePdfAs(w.dialogs, &w.window, w.window.reportDocument(),
                                          QStringLiteral("x.pdf")),
                 QString());
        QCOMPARE(w.dialogs.messages.size(), 1);
        QCOMPARE(w.dialogs.messages.first().kind, MessageKind::Error);
        // The single error message names the path that failed.
        QVERIFY(w.dialogs.messages.first().text.contains(QLatin1String("/no/such/folder/eco.pdf")));
    }
};

QTEST_MAIN(TestEcoWindow)
#include "tst_eco_window.moc"
