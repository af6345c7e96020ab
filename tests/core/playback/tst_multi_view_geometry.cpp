#include "core/playback/MultiViewGeometry.h"

#include <QTest>

using namespace trevano;

Q_DECLARE_METATYPE(MultiViewArrangement)

namespace {

// The area of three or more views in a window of the plain layout.
const QRect kPlainArea(4, 30, 1011, 375);

qint64 areaOf(const QRect& rect) {
    return qint64(rect.width()) * rect.height();
}

} // namespace

class TestMultiViewGeometry : public QObject {
    Q_OBJECT
private slots:
    void exactRectangles_data() {
        QTest::addColumn<int>("view_count");
        QTest::addColumn<MultiViewArrangement>("arrangement");
        QTest::addColumn<int>("main_view");
        QTest::addColumn<QList<QRect>>("expected");

        const auto strip = MultiViewArrangement::MainWithStrip;
        const auto grid = MultiViewArrangement::Grid;
        // The strip is as wide as a 16:9 picture of its cells' height; the main view
        // takes the rest. Rows end exactly at the area's bottom.
        QTest::newRow("3 views, front main")
            << 3 << strip << 0 << QList<QRect>{{4, 30, 678, 375}, {684, 30, 331, 186}, {684, 218, 331, 187}};
        QTest::newRow("4 views, third main: the others keep their order in the strip")
            << 4 << strip << 2
            << QList<QRect>{
                   {796, 30, 219, 123}, {796, 155, 219, 123}, {4, 30, 790, 375}, {796, 280, 219, 125}};
        QTest::newRow("6 views, last main")
            << 6 << strip << 5 << QList<QRect>{{885, 30, 130, 73},  {885, 105, 130, 73}, {885, 180, 130, 73},
                                               {885, 255, 130, 73}, {885, 330, 130, 75}, {4, 30, 879, 375}};
        QTest::newRow("main beyond the views counts as the first")
            << 3 << strip << 7 << QList<QRect>{{4, 30, 678, 375}, {684, 30, 331, 186}, {684, 218, 331, 187}};
        QTest::newRow("3 views in a 2x2 grid, one cell empty")
            << 3 << grid << 0 << QList<QRect>{{4, 30, 504, 186}, {510, 30, 505, 186}, {4, 218, 504, 187}};
        QTest::newRow("4 views in a 2x2 grid")
            << 4 << grid << 0
            << QList<QRect>{{4, 30, 504, 186}, {510, 30, 505, 186}, {4, 218, 504, 187}, {510, 218, 505, 187}};
        QTest::newRow("grid keeps the views' order whichever is main")
            << 4 << grid << 3
            << QList<QRect>{{4, 30, 504, 186}, {510, 30, 505, 186}, {4, 218, 504, 187}, {510, 218, 505, 187}};
        QTest::newRow("5 views in a 3x2 grid") << 5 << grid << 0
                                               << QList<QRect>{{4, 30, 335, 186},
                                                               {341, 30, 335, 186},
                                                               {678, 30, 337, 186},
                                                               {4, 218, 335, 187},
                                                               {341, 218, 335, 187}};
    }
    void exactRectangles() {
        QFETCH(int, view_count);
        QFETCH(MultiViewArrangement, arrangement);
        QFETCH(int, main_view);
        QFETCH(QList<QRect>, expected);
        QCOMPARE(MultiViewGeometry::layout(kPlainArea, view_count, main_view, arrangement), expected);
    }

    void invariants_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("view_count");
        QTest::addColumn<MultiViewArrangement>("arrangement");
        QTest::addColumn<int>("main_view");
        const QList<QRect> areas{kPlainArea, QRect(5, 26, 1008, 375), QRect(2, 27, 1016, 376),
                                 QRect(0, 0, 101, 47), QRect(10, 10, 300, 900)};
        for (const QRect& area : areas)
            for (int count = MultiViewGeometry::kFewestViews; count <= MultiViewGeometry::kMostViews; ++count)
                for (const auto arrangement :
                     {MultiViewArrangement::MainWithStrip, MultiViewArrangement::Grid})
                    for (int main = 0; main < count; ++main)
                        QTest::addRow("%dx%d at %d,%d, %d views, %s, main %d", area.width(), area.height(),
                                      area.left(), area.top(), count,
                                      arrangement == MultiViewArrangement::Grid ? "grid" : "strip", main)
                            << area << count << arrangement << main;
    }
    // Every view has a rectangle of its own inside the area; the main view of the strip
    // arrangement is the largest and fills the area's height.
    void invariants() {
        QFETCH(QRect, area);
        QFETCH(int, view_count);
        QFETCH(MultiViewArrangement, arrangement);
        QFETCH(int, main_view);
        const QList<QRect> rects = MultiViewGeometry::layout(area, view_count, main_view, arrangement);
        QCOMPARE(rects.size(), view_count);
        for (int i = 0; i < rects.size(); ++i) {
            QVERIFY2(!rects[i].isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(area.contains(rects[i]), qPrintable(QString::number(i)));
            for (int j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]),
                         qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        }
        if (arrangement == MultiViewArrangement::MainWithStrip) {
            QCOMPARE(rects[main_view].height(), area.height());
            QCOMPARE(rects[main_view].left(), area.left());
            for (int i = 0; i < rects.size(); ++i)
                if (i != main_view)
                    QVERIFY(areaOf(rects[main_view]) > areaOf(rects[i]));
        } else {
            // Equal cells, up to the pixels the division leaves to the last row and column.
            for (const QRect& rect : rects) {
                QVERIFY(qAbs(rect.width() - rects.front().width()) < 3);
                QVERIFY(qAbs(rect.height() - rects.front().height()) < 2);
            }
        }
    }

    void outOfRange_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("view_count");
        QTest::newRow("two views keep the two panels") << kPlainArea << 2;
        QTest::newRow("one view") << kPlainArea << 1;
        QTest::newRow("seven views") << kPlainArea << 7;
        QTest::newRow("negative") << kPlainArea << -3;
        QTest::newRow("empty area") << QRect() << 4;
        QTest::newRow("area too small for the gaps") << QRect(0, 0, 5, 5) << 3;
    }
    void outOfRange() {
        QFETCH(QRect, area);
        QFETCH(int, view_count);
        for (const auto arrangement : {MultiViewArrangement::MainWithStrip, MultiViewArrangement::Grid})
            QVERIFY(MultiViewGeometry::layout(area, view_count, 0, arrangement).isEmpty());
    }

    void toggles() {
        QCOMPARE(MultiViewGeometry::toggled(MultiViewArrangement::MainWithStrip), MultiViewArrangement::Grid);
        QCOMPARE(MultiViewGeometry::toggled(MultiViewArrangement::Grid), MultiViewArrangement::MainWithStrip);
    }
};

QTEST_GUILESS_MAIN(TestMultiViewGeometry)
#include "tst_multi_view_geometry.moc"
