#include "core/playback/ViewLayoutTable.h"

#include <QTest>

using namespace trevano;

Q_DECLARE_METATYPE(ViewTableKind)
Q_DECLARE_METATYPE(ViewPanel)
Q_DECLARE_METATYPE(ViewLayoutStep)

class TestViewLayoutTable : public QObject {
    Q_OBJECT
private slots:
    void layouts_data() {
        QTest::addColumn<ViewTableKind>("kind");
        QTest::addColumn<ViewPanel>("panel");
        QTest::addColumn<ViewLayoutStep>("step");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("shapes");
        QTest::addColumn<bool>("guide");

        const auto two = ViewTableKind::TwoFile, single = ViewTableKind::SingleFile, plain = ViewTableKind::Plain;
        const auto main = ViewPanel::Main, sub = ViewPanel::Sub;
        const auto medium = ViewLayoutStep::Medium, large = ViewLayoutStep::Large, small = ViewLayoutStep::Small;
        QTest::newRow("two-file main medium") << two << main << medium << QRect(5, 26, 640, 480) << true << false;
        QTest::newRow("two-file main large") << two << main << large << QRect(0, 0, 1024, 770) << false << false;
        QTest::newRow("two-file main small") << two << main << small << QRect(5, 26, 500, 375) << true << true;
        QTest::newRow("two-file sub medium") << two << sub << medium << QRect(373, 25, 640, 480) << false << false;
        QTest::newRow("two-file sub large") << two << sub << large << QRect(0, 0, 1024, 770) << false << false;
        QTest::newRow("two-file sub small, guide at 508") << two << sub << small << QRect(513, 26, 500, 375) << false
                                                          << false;
        QTest::newRow("single main medium") << single << main << medium << QRect(2, 27, 889, 500) << false << false;
        QTest::newRow("single main large") << single << main << large << QRect(2, 27, 1013, 570) << false << false;
        QTest::newRow("single main small") << single << main << small << QRect(2, 27, 668, 376) << false << false;
        QTest::newRow("single sub medium") << single << sub << medium << QRect(380, 27, 640, 400) << false << false;
        QTest::newRow("single sub large") << single << sub << large << QRect(4, 27, 1016, 635) << false << false;
        QTest::newRow("single sub small") << single << sub << small << QRect(675, 108, 343, 214) << false << false;
        QTest::newRow("plain main medium") << plain << main << medium << QRect(2, 27, 640, 480) << false << false;
        QTest::newRow("plain main large") << plain << main << large << QRect(0, 0, 1024, 770) << false << false;
        QTest::newRow("plain main small") << plain << main << small << QRect(4, 30, 500, 375) << false << false;
        QTest::newRow("plain sub medium") << plain << sub << medium << QRect(386, 27, 640, 480) << false << false;
        QTest::newRow("plain sub large") << plain << sub << large << QRect(0, 0, 1024, 770) << false << false;
        QTest::newRow("plain sub small") << plain << sub << small << QRect(515, 30, 500, 375) << false << false;
    }
    void layouts() {
        QFETCH(ViewTableKind, kind);
        QFETCH(ViewPanel, panel);
        QFETCH(ViewLayoutStep, step);
        QFETCH(QRect, geometry);
        QFETCH(bool, shapes);
        QFETCH(bool, guide);
        const ViewLayout layout = ViewLayoutTable::layout(kind, panel, step, 508);
        QCOMPARE(layout.geometry, geometry);
        QCOMPARE(layout.show_shapes, shapes);
        QCOMPARE(layout.show_guide, guide);
        if (guide)
            QCOMPARE(layout.guide_left, 508);
    }

    void kindFollowsFlags() {
        QCOMPARE(ViewLayoutTable::kindFor(true, true), ViewTableKind::TwoFile);
        QCOMPARE(ViewLayoutTable::kindFor(false, true), ViewTableKind::SingleFile);
        QCOMPARE(ViewLayoutTable::kindFor(false, false), ViewTableKind::Plain);
    }

    void threeStepsComeBack() {
        ViewLayoutStep step = ViewLayoutStep::Large;
        for (int i = 0; i < 3; ++i)
            step = ViewLayoutTable::next(step);
        QCOMPARE(step, ViewLayoutStep::Large);
        QCOMPARE(ViewLayoutTable::previous(ViewLayoutStep::Medium), ViewLayoutStep::Small);
        QCOMPARE(ViewLayoutTable::previous(ViewLayoutStep::Small), ViewLayoutStep::Large);
    }
};

QTEST_GUILESS_MAIN(TestViewLayoutTable)
#include "tst_view_layout_table.moc"
