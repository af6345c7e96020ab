#include "core/playback/PairViewGeometry.h"

#include <QTest>

using namespace trevano;

Q_DECLARE_METATYPE(PairLayoutStep)
Q_DECLARE_METATYPE(ViewPanel)
Q_DECLARE_METATYPE(ViewGuide)

namespace {
// The window's video area at its first size (1018 x 768), maximised on a 1920 x 1080 and
// on a 1366 x 768 screen, and a 1920 x 1080 screen in full.
const QRect kFirstSize(0, 23, 1018, 382);
const QRect kWide(0, 23, 1920, 694);
const QRect kLaptop(0, 23, 1366, 382);
const QRect kScreen(0, 0, 1920, 1080);
const QMargins kWindow = PairViewGeometry::kWindowMargins;
const QMargins kNone = PairViewGeometry::kFullScreenMargins;
} // namespace

class TestPairViewGeometry : public QObject {
    Q_OBJECT
private slots:
    void layouts_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<PairLayoutStep>("step");
        QTest::addColumn<ViewPanel>("focus");
        QTest::addColumn<ViewGuide>("guide");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("sub");
        QTest::addColumn<QRect>("guide_rect");

        const auto side = PairLayoutStep::SideBySide, emphasised = PairLayoutStep::Emphasised,
                   alone = PairLayoutStep::Alone, full = PairLayoutStep::FullScreen;
        const auto main = ViewPanel::Main, sub = ViewPanel::Sub;
        const auto shown = ViewGuide::Shown, hidden = ViewGuide::Hidden;
        // At the first size, side by side: the two 500 x 375 views of a pair with the guide at 508.
        QTest::newRow("first size, side by side")
            << kFirstSize << kWindow << side << main << shown << QRect(5, 26, 500, 375)
            << QRect(513, 26, 500, 375) << QRect(508, 23, 3, 382);
        QTest::newRow("first size, side by side, no guide")
            << kFirstSize << kWindow << side << sub << hidden << QRect(5, 26, 500, 375)
            << QRect(513, 26, 500, 375) << QRect();
        QTest::newRow("first size, front emphasised")
            << kFirstSize << kWindow << emphasised << main << shown << QRect(5, 26, 666, 375)
            << QRect(679, 26, 334, 375) << QRect(674, 23, 3, 382);
        QTest::newRow("first size, rear emphasised")
            << kFirstSize << kWindow << emphasised << sub << shown << QRect(5, 26, 334, 375)
            << QRect(347, 26, 666, 375) << QRect(342, 23, 3, 382);
        QTest::newRow("first size, front alone") << kFirstSize << kWindow << alone << main << shown
                                                 << QRect(5, 26, 1008, 375) << QRect() << QRect();
        QTest::newRow("first size, rear alone") << kFirstSize << kWindow << alone << sub << shown << QRect()
                                                << QRect(5, 26, 1008, 375) << QRect();
        QTest::newRow("1920 x 1080, side by side")
            << kWide << kWindow << side << main << shown << QRect(5, 26, 951, 687) << QRect(964, 26, 951, 687)
            << QRect(959, 23, 3, 694);
        QTest::newRow("1366 x 768, side by side")
            << kLaptop << kWindow << side << main << hidden << QRect(5, 26, 674, 375)
            << QRect(687, 26, 674, 375) << QRect();
        QTest::newRow("full screen, rear")
            << kScreen << kNone << full << sub << shown << QRect() << kScreen << QRect();
        QTest::newRow("full screen, side by side")
            << kScreen << kNone << side << main << shown << QRect(0, 0, 956, 1080) << QRect(964, 0, 956, 1080)
            << QRect(959, 0, 3, 1080);
        QTest::newRow("too small") << QRect(0, 0, 12, 5) << kWindow << side << main << shown << QRect()
                                   << QRect() << QRect();
    }
    void layouts() {
        QFETCH(QRect, area);
        QFETCH(QMargins, margins);
        QFETCH(PairLayoutStep, step);
        QFETCH(ViewPanel, focus);
        QFETCH(ViewGuide, guide);
        QFETCH(QRect, main);
        QFETCH(QRect, sub);
        QFETCH(QRect, guide_rect);
        const PairLayout layout = PairViewGeometry::layout(area, margins, step, focus, guide);
        QCOMPARE(layout.main, main);
        QCOMPARE(layout.sub, sub);
        QCOMPARE(layout.guide, guide_rect);
        // Never one view over the other or over the guide; everything inside the area.
        QVERIFY(!layout.main.intersects(layout.sub));
        QVERIFY(!layout.guide.intersects(layout.main) && !layout.guide.intersects(layout.sub));
        for (const QRect& rect : {layout.main, layout.sub, layout.guide})
            QVERIFY(rect.isEmpty() || area.contains(rect));
    }

    // Four double-clicks come back to where they started; full screen comes last.
    void cycle() {
        PairLayoutStep step = PairLayoutStep::SideBySide;
        const QList<PairLayoutStep> expected{PairLayoutStep::Emphasised, PairLayoutStep::Alone,
                                             PairLayoutStep::FullScreen, PairLayoutStep::SideBySide};
        for (const PairLayoutStep want : expected) {
            step = PairViewGeometry::next(step);
            QCOMPARE(step, want);
        }
    }
};

QTEST_GUILESS_MAIN(TestPairViewGeometry)
#include "tst_pair_view_geometry.moc"
