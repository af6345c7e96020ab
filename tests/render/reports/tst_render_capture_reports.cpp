#include "ColourArea.h"
#include "PdfProbe.h"

#include "render/reports/EventReportLayout.h"
#include "render/reports/ReportRenderer.h"
#include "render/reports/ReportStyle.h"
#include "render/reports/ScreenPrintLayout.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

using trevano::test::aspect;
using trevano::test::colourArea;

QImage picture(const QColor& colour, const QSize& size = QSize(320, 180)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The same for areas of that colour, leaving out thin lines drawn smoothly (whose edges
// blend into any colour): a pixel counts when its neighbours have the colour too.
QRect solidColourArea(const QImage& image, const QColor& colour) {
    auto matches = [&](int x, int y) {
        const QColor pixel(image.pixel(x, y));
        return qAbs(pixel.red() - colour.red()) < 2 && qAbs(pixel.green() - colour.green()) < 2 &&
               qAbs(pixel.blue() - colour.blue()) < 2;
    };
    QRect found;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x)
            if (matches(x, y) && matches(x - 1, y) && matches(x + 1, y) && matches(x, y - 1) &&
                matches(x, y + 1))
                found |= QRect(x - 1, y - 1, 3, 3);
    return found;
}

// Millimetres on a page drawn at 72 dpi, where a pixel is a point.
double mmAt72Dpi(int pixels) {
    return pixels * 25.4 / 72;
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

ReportDocument screenPrint(const QImage& map = QImage()) {
    ScreenPrintData data;
    // In the shape of the pictures' boxes, so each fills its box.
    data.Picture1 = picture(Qt::red, QSize(290, 210));
    data.Picture2 = picture(Qt::blue, QSize(290, 210));
    data.Map = map;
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

    // The Image Report's map lies under the two pictures, as large as the page allows,
    // in its own shape whatever the shape of the view it was drawn from.
    void imageReportMapKeepsItsShape_data() {
        QTest::addColumn<QSize>("map_size");
        QTest::newRow("wide, as the information page shows it") << QSize(501, 223);
        QTest::newRow("square") << QSize(300, 300);
        QTest::newRow("tall") << QSize(200, 400);
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    void imageReportMapKeepsItsShape() {
        QFETCH(QSize, map_size);
        const QColor map_colour(Qt::magenta);
        const QImage page =
            ReportRenderer::pagePicture(screenPrint(picture(map_colour, map_size)).pages[0], 72);
        const QRect front = colourArea(page, Qt::red);
        const QRect rear = colourArea(page, Qt::blue);
        const QRect map = colourArea(page, map_colour);
        QVERIFY(!front.isEmpty() && !rear.isEmpty() && !map.isEmpty());
        // Front above rear above map, nothing overlapping, the map above the footer's line.
        QVERIFY(front.bottom() < rear.top());
        QVERIFY2(rear.bottom() < map.top(),
                 qPrintable(
                     QStringLiteral("rear ends at %1, map starts at %2").arg(rear.bottom()).arg(map.top())));
        const double footer_top =
            page.height() - ReportStyle::mm(ReportDocument::kMarginMm) - ReportStyle::lineHeight(8);
        QVERIFY(map.bottom() < footer_top);
        QVERIFY(map.left() >= ReportStyle::mm(ReportDocument::kMarginMm) - 1);
        QVERIFY(map.right() <= page.width() - ReportStyle::mm(ReportDocument::kMarginMm) + 1);
        QVERIFY2(qAbs(aspect(map.size()) / aspect(map_size) - 1) < 0.03,
                 qPrintable(QStringLiteral("map drawn %1 x %2").arg(map.width()).arg(map.height())));
        // Large enough to read: it fills the room's width or its height.
        QVERIFY2(mmAt72Dpi(map.width()) > 140 || mmAt72Dpi(map.height()) > 55,
                 qPrintable(QStringLiteral("map drawn %1 x %2").arg(map.width()).arg(map.height())));
        // The pictures gave up room to it, both the same size and shape as before.
        QVERIFY(qAbs(front.width() - rear.width()) <= 1 && qAbs(front.height() - rear.height()) <= 1);
        QVERIFY(qAbs(mmAt72Dpi(front.width()) - 100) < 1.5);
        QVERIFY(qAbs(front.center().x() - map.center().x()) <= 1);
    }

    // Without a map the page is the pictures at their full size and no map box.
    void imageReportWithoutMapKeepsLargePictures() {
        const QImage page = ReportRenderer::pagePicture(screenPrint().pages[0], 72);
        const QRect front = colourArea(page, Qt::red);
        const QRect rear = colourArea(page, Qt::blue);
        QVERIFY(qAbs(mmAt72Dpi(front.width()) - 145) < 1.5);
        QVERIFY(qAbs(mmAt72Dpi(rear.width()) - 145) < 1.5);
        // Nothing is drawn below the rear picture's frame but the footer.
        const int footer_top =
            int(page.height() - ReportStyle::mm(ReportDocument::kMarginMm) - ReportStyle::lineHeight(8)) - 1;
        const QRect below(0, rear.bottom() + int(ReportStyle::kPaddingPt) + 3, page.width(),
                          footer_top - rear.bottom() - int(ReportStyle::kPaddingPt) - 3);
        QVERIFY(below.height() > 0);
        int ink = 0;
        for (int y = below.top(); y <= below.bottom(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += page.pixel(x, y) != qRgb(255, 255, 255);
        QCOMPARE(ink, 0);
    }

    // The Event Report's map keeps its shape in its box; without a map the box stays,
    // with a notice in it.
    void imageReportLaysOutEveryView_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("with_map");
        QTest::addColumn<int>("columns");
        for (const int count : {3, 4, 5, 6})
            for (const bool map : {false, true})
                QTest::addRow("%d views%s", count, map ? ", map" : "")
                    << count << map << (count <= 4 ? 2 : 3);
    }
    // Three to six views: each in a frame of its own, named above it, two or three to a
    // row on two rows, none over another, all above the map.
    void imageReportLaysOutEveryView() {
        QFETCH(int, count);
        QFETCH(bool, with_map);
        QFETCH(int, columns);
        const QList<QColor> colours{QColor(220, 0, 0),   QColor(0, 0, 220),   QColor(0, 160, 0),
                                    QColor(240, 200, 0), QColor(0, 200, 200), QColor(120, 60, 20)};
        const QStringList names{"Front", "Rear", "Interior", "Left", "Right", "Left pillar"};
        ScreenPrintData data;
        data.Picture1 = picture(colours[0], QSize(320, 180));
        data.Picture2 = picture(colours[1], QSize(320, 180));
        for (int view = 2; view < count; ++view)
            data.FurtherPictures.append(picture(colours[view], QSize(320, 180)));
        data.ViewCaptions = names.first(count);
        const QColor map_colour(230, 0, 230);
        if (with_map)
            data.Map = picture(map_colour, QSize(501, 223));
        data.panel = panel();
        const ReportDocument document = ScreenPrintLayout::document(data);
        const QImage page = ReportRenderer::pagePicture(document.pages[0], 72);

        QList<QRect> boxes;
        for (int view = 0; view < count; ++view) {
            const QRect box = solidColourArea(page, colours[view]);
            QVERIFY2(!box.isEmpty(), qPrintable(names[view]));
            QVERIFY(page.rect().contains(box));
            // The pictures keep their shape and are of one size.
            QVERIFY2(qAbs(aspect(box.size()) / aspect(QSize(320, 180)) - 1) < 0.04, qPrintable(names[view]));
            if (!boxes.isEmpty())
                QVERIFY(qAbs(box.width() - boxes.first().width()) <= 2);
            for (const QRect& other : boxes)
                QVERIFY(!box.intersects(other));
            boxes.append(box);
        }
        // Row by row, left to right; the first row full.
        for (int view = 1; view < count; ++view) {
            if (view % columns == 0) {
                QVERIFY(boxes[view].top() > boxes[view - 1].bottom());
            } else {
                QVERIFY(qAbs(boxes[view].top() - boxes[view - 1].top()) <= 1);
                QVERIFY(boxes[view].left() > boxes[view - 1].right());
            }
        }
        // Large enough to be read: a third of the page's width at least for three columns.
        QVERIFY2(mmAt72Dpi(boxes.first().width()) > (columns == 2 ? 70 : 45),
                 qPrintable(QString::number(mmAt72Dpi(boxes.first().width()))));
        const QRect map = colourArea(page, map_colour);
        QCOMPARE(!map.isEmpty(), with_map);
        if (with_map) {
            for (const QRect& box : boxes)
                QVERIFY(box.bottom() < map.top());
            QVERIFY2(mmAt72Dpi(map.height()) > 40, qPrintable(QString::number(mmAt72Dpi(map.height()))));
        }

        QTemporaryDir folder;
        const QString pdf = QDir(folder.path()).filePath(QStringLiteral("views.pdf"));
        ReportRenderer::savePdf(pdf, document);
        QCOMPARE(test::pdfPageSizes(pdf).size(), 1);
        const QString text = test::pdfText(pdf);
        for (const QString& name : names.first(count))
            QVERIFY2(text.contains(name), qPrintable(name));
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QCOMPARE(images.count(QLatin1String(" 320   180 ")), count);
    }

    void eventReportMapKeepsItsShape_data() {
        QTest::addColumn<QSize>("map_size");
        QTest::newRow("wide") << QSize(501, 223);
        QTest::newRow("widescreen") << QSize(320, 180);
        QTest::newRow("square") << QSize(300, 300);
    }
    void eventReportMapKeepsItsShape() {
        QFETCH(QSize, map_size);
        EventReportData data;
        data.picChart = picture(Qt::darkGreen);
        data.picGoogle = picture(Qt::magenta, map_size);
        const QImage page = ReportRenderer::pagePicture(EventReportLayout::document(data).pages[0], 72);
        const QRect map = colourArea(page, Qt::magenta);
        QVERIFY(!map.isEmpty());
        QVERIFY2(qAbs(aspect(map.size()) / aspect(map_size) - 1) < 0.03,
                 qPrintable(QStringLiteral("map drawn %1 x %2").arg(map.width()).arg(map.height())));
        // It fills its 133 x 59 mm box one way.
        QVERIFY(qAbs(mmAt72Dpi(map.width()) - 133) < 1.5 || qAbs(mmAt72Dpi(map.height()) - 59) < 1.5);
        QVERIFY(colourArea(page, Qt::darkGreen).bottom() < map.top());
    }
    void eventReportWithoutMapShowsANotice() {
        EventReportData data;
        data.picChart = picture(Qt::darkGreen);
        QTemporaryDir folder;
        const QString pdf = QDir(folder.path()).filePath(QStringLiteral("report.pdf"));
        ReportRenderer::savePdf(pdf, EventReportLayout::document(data));
        const QString text = test::pdfText(pdf, 1);
        QVERIFY2(text.contains(QLatin1String(EventReportLayout::kNoMapNotice)), qPrintable(text));
        // The box's light placeholder is there, under the chart, 133 mm wide.
        const QImage page = ReportRenderer::pagePicture(EventReportLayout::document(data).pages[0], 72);
        const QRect placeholder = solidColourArea(page, QColor(0xf2, 0xf4, 0xf7));
        QVERIFY2(qAbs(mmAt72Dpi(placeholder.width()) - 133) < 1.5,
                 qPrintable(QStringLiteral("placeholder at %1,%2 %3 x %4")
                                .arg(placeholder.x())
                                .arg(placeholder.y())
                                .arg(placeholder.width())
                                .arg(placeholder.height())));
        QVERIFY(colourArea(page, Qt::darkGreen).bottom() < placeholder.top());
    }
};

QTEST_MAIN(TestRenderCaptureReports)
#include "tst_render_capture_reports.moc"
