#include "core/sensor/FrameSampleLookup.h"

#include <QTest>

#include <vector>

using namespace trevano;

namespace {

struct Times {
    std::vector<uint32_t> ms;
    int32_t count() const { return static_cast<int32_t>(ms.size()); }
    uint32_t operator()(int32_t i) const { return ms.at(static_cast<size_t>(i)); }
};

const Times kFiveSlots{{0, 100, 200, 300, 400}};

} // namespace

class TestFrameSampleLookup : public QObject {
    Q_OBJECT
private slots:
    void findsSlotsDuringPlayback_data() {
        QTest::addColumn<std::vector<uint32_t>>("slot_times");
        QTest::addColumn<std::vector<uint32_t>>("frame_times");
        QTest::addColumn<std::vector<int32_t>>("expected");
        QTest::newRow("five slots, frames between them")
            << kFiveSlots.ms << std::vector<uint32_t>{0, 50, 150, 250, 350}
            << std::vector<int32_t>{1, 1, 1, 2, 3};
        QTest::newRow("frames past the last slot stay on it")
            << kFiveSlots.ms << std::vector<uint32_t>{350, 400, 450, 9000}
            << std::vector<int32_t>{3, 3, 4, 4};
        QTest::newRow("two slots: only the ends exist")
            << std::vector<uint32_t>{0, 100} << std::vector<uint32_t>{0, 100, 150}
            << std::vector<int32_t>{0, 0, 1};
        QTest::newRow("one slot matches every frame")
            << std::vector<uint32_t>{40} << std::vector<uint32_t>{0, 40, 5000}
            << std::vector<int32_t>{0, 0, 0};
        QTest::newRow("first slot later than the first frame")
            << std::vector<uint32_t>{500, 600, 700} << std::vector<uint32_t>{0, 550, 650}
            << std::vector<int32_t>{0, 0, 1};
        QTest::newRow("long jump forward steps the whole way")
            << kFiveSlots.ms << std::vector<uint32_t>{0, 390} << std::vector<int32_t>{1, 3};
    }
    void findsSlotsDuringPlayback() {
        QFETCH(std::vector<uint32_t>, slot_times);
        QFETCH(std::vector<uint32_t>, frame_times);
        QFETCH(std::vector<int32_t>, expected);
        const Times times{slot_times};
        FrameSampleLookup lookup;
        std::vector<int32_t> found;
        for (uint32_t t : frame_times)
            found.push_back(lookup.find(t, times.count(), times));
        QCOMPARE(found, expected);
    }

    void goingBackwardsRestartsWithFullScan() {
        // Slot 1 (0..200) and slot 2 (100..300) both enclose 150: stepping down from slot 3
        // stops at 2, a fresh scan finds 1.
        FrameSampleLookup lookup;
        QCOMPARE(lookup.find(350, kFiveSlots.count(), kFiveSlots), 3);
        QCOMPARE(lookup.find(150, kFiveSlots.count(), kFiveSlots), 1);
        QCOMPARE(lookup.currentIndex(), 1);
        QCOMPARE(lookup.lastFrameTimeMs(), 150u);
    }

    void noSamplesFindsNothingButRemembersTheTime() {
        FrameSampleLookup lookup;
        QCOMPARE(lookup.find(120, 0, kFiveSlots), FrameSampleLookup::kNoSample);
        QCOMPARE(lookup.lastFrameTimeMs(), 120u);
        QCOMPARE(lookup.currentIndex(), FrameSampleLookup::kNoSample);
    }

    void shrunkSampleCountScansAgain() {
        FrameSampleLookup lookup;
        QCOMPARE(lookup.find(350, kFiveSlots.count(), kFiveSlots), 3);
        // The next recording has two slots; the remembered slot 3 no longer exists.
        const Times two{{0, 1000}};
        QCOMPARE(lookup.find(400, two.count(), two), 0);
    }

    void outOfOrderTimesFindNothing() {
        FrameSampleLookup lookup;
        QCOMPARE(lookup.find(350, kFiveSlots.count(), kFiveSlots), 3);
        // The slots were rewritten and slot 2 now lies after slot 3: stepping down from 3
        // meets the disorder and reports nothing rather than settling on slot 2.
        const Times rewritten{{0, 100, 500, 450, 600}};
        QCOMPARE(lookup.find(360, rewritten.count(), rewritten), FrameSampleLookup::kNoSample);
        QCOMPARE(lookup.currentIndex(), 3);
        // Going back in time scans afresh and finds the slot again.
        QCOMPARE(lookup.find(120, rewritten.count(), rewritten), 1);
    }

    void steppingEndsWhenTimesChangeUnderIt() {
        // Every read of slot 0 or 1 contradicts the previous one, the way a rewrite of the
        // slots can look from the player's thread: at slot 1 the times say "go down", at
        // slot 0 they say "go up". The lookup must give up instead of bouncing forever.
        struct Flipping {
            mutable int reads = 0;
            int32_t count() const { return 4; }
            uint32_t operator()(int32_t i) const {
                ++reads;
                if (reads > 10000)
                    return 0; // keeps a broken implementation from hanging the test
                const bool phase_down = (reads / 2) % 2 == 0;
                switch (i) {
                case 0:
                    return phase_down ? 100 : 0;
                case 1:
                    return phase_down ? 200 : 10;
                case 2:
                    return 300;
                default:
                    return 400;
                }
            }
        } flipping;
        FrameSampleLookup lookup;
        const Times steady{{0, 20, 300, 400}};
        QCOMPARE(lookup.find(10, steady.count(), steady), 1);
        lookup.find(50, flipping.count(), flipping);
        QVERIFY2(flipping.reads < 40, qPrintable(QString::number(flipping.reads)));
    }

    void steadyPlaybackReadsFewSlotsPerFrame() {
        // 11 200 slots 19 ms apart, frames every 33 ms: after the first scan each frame
        // costs a handful of reads whatever the position in the recording.
        struct Counting {
            mutable long reads = 0;
            uint32_t operator()(int32_t i) const {
                ++reads;
                return static_cast<uint32_t>(i) * 19u;
            }
        } counting;
        constexpr int32_t kSlots = 11200;
        FrameSampleLookup lookup;
        lookup.find(0, kSlots, counting);
        long worst = 0;
        for (uint32_t t = 33; t < kSlots * 19u; t += 33) {
            const long before = counting.reads;
            QVERIFY(lookup.find(t, kSlots, counting) != FrameSampleLookup::kNoSample);
            worst = std::max(worst, counting.reads - before);
        }
        QVERIFY2(worst <= 12, qPrintable(QString::number(worst)));
    }
};

QTEST_APPLESS_MAIN(TestFrameSampleLookup)
#include "tst_frame_sample_lookup.moc"
