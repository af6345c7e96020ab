#include "engine/DecoderThreadCount.h"

#include <QTest>

using namespace trevano;

class TestDecoderThreadCount : public QObject {
    Q_OBJECT

private slots:
    void threads_data();
    void threads();
};

void TestDecoderThreadCount::threads_data() {
    QTest::addColumn<int>("views");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("threads");

    QTest::newRow("one view on two cores takes both") << 1 << 2 << 2;
    QTest::newRow("a pair on two cores: one each") << 2 << 2 << 1;
    QTest::newRow("four views on two cores: never fewer than one") << 4 << 2 << 1;
    QTest::newRow("three views on eight cores") << 3 << 8 << 2;
    QTest::newRow("a pair on eight cores") << 2 << 8 << 4;
    QTest::newRow("one view on a large machine: at most the most") << 1 << 64 << DecoderThreadCount::kMostThreads;
    QTest::newRow("cores unknown count as one") << 1 << -1 << 1;
    QTest::newRow("no views given counts as one") << 0 << 2 << 2;
}

void TestDecoderThreadCount::threads() {
    QFETCH(int, views);
    QFETCH(int, cores);
    QFETCH(int, threads);
    QCOMPARE(DecoderThreadCount::forViews(views, cores), threads);
}

QTEST_GUILESS_MAIN(TestDecoderThreadCount)
#include "tst_decoder_thread_count.moc"
