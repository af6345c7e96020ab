#include "engine/PlaybackClock.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace trevano;
using namespace std::chrono_literals;

class TestPlaybackClock : public QObject {
    Q_OBJECT

private slots:
    void runsOnlyWhenEveryAttachedMemberPlaysAndIsReady();
    void pausedMemberHoldsTheOthers();
    void seekMovesTheTimelineAndWaitsForEveryMember();
    void repeatedSeekToTheSameTargetIsMerged();
    void seekToTheLastTargetAfterTheTimelineMovedOnIsANewSeek();
    void detachedMemberNoLongerHolds();
    void speedScalesTheTimeline_data();
    void speedScalesTheTimeline();
    void membersAreWokenOnEveryChangeAndNotAfterLeaving();
};

namespace {
struct TwoMembers {
    PlaybackClock::MemberId a;
    PlaybackClock::MemberId b;
};

// Two members that both play; neither is ready yet.
TwoMembers joinTwoPlaying(PlaybackClock& clock) {
    TwoMembers members{clock.join([] {}), clock.join([] {})};
    clock.setPaused(members.a, false);
    clock.setPaused(members.b, false);
    return members;
}

std::uint64_t readyAll(PlaybackClock& clock, std::initializer_list<PlaybackClock::MemberId> members) {
    const auto generation = clock.snapshot().generation;
    for (auto member : members)
        clock.markReady(member, generation);
    return generation;
}
} // namespace

void TestPlaybackClock::runsOnlyWhenEveryAttachedMemberPlaysAndIsReady() {
    PlaybackClock clock;
    QVERIFY(!clock.snapshot().running); // no members
    const auto a = clock.join([] {});
    const auto b = clock.join([] {});
    clock.setPaused(a, false);
    clock.setPaused(b, false);
    QVERIFY(!clock.snapshot().running); // nobody ready
    clock.markReady(a, clock.snapshot().generation);
    QVERIFY(!clock.snapshot().running);
    clock.markReady(b, clock.snapshot().generation - 1); // stale generation is ignored
    QVERIFY(!clock.snapshot().running);
    clock.markReady(b, clock.snapshot().generation);
    QVERIFY(clock.snapshot().running);
    const auto before = clock.snapshot().position_us;
    std::this_thread::sleep_for(30ms);
    QVERIFY(clock.snapshot().position_us >= before + 25'000);
}

void TestPlaybackClock::pausedMemberHoldsTheOthers() {
    PlaybackClock clock;
    const auto [a, b] = joinTwoPlaying(clock);
    readyAll(clock, {a, b});
    clock.setPaused(b, true);
    const auto held = clock.snapshot().position_us;
    std::this_thread::sleep_for(20ms);
    QCOMPARE(clock.snapshot().position_us, held);
    QCOMPARE(clock.wallTimeUntil(held + 1000), PlaybackClock::Clock::duration::max());
    clock.setPaused(b, false);
    QVERIFY(clock.snapshot().running);
}

void TestPlaybackClock::seekMovesTheTimelineAndWaitsForEveryMember() {
    PlaybackClock clock;
    const auto [a, b] = joinTwoPlaying(clock);
    const auto first = readyAll(clock, {a, b});
    clock.seek(5'000'000, SeekMode::ExactFrame);
    const auto snapshot = clock.snapshot();
    QVERIFY(snapshot.generation > first);
    QCOMPARE(snapshot.position_us, std::int64_t(5'000'000));
    QVERIFY(!snapshot.running);
    clock.markReady(a, snapshot.generation);
    std::this_thread::sleep_for(10ms);
    QCOMPARE(clock.snapshot().position_us, std::int64_t(5'000'000));
    clock.markReady(b, snapshot.generation);
    QVERIFY(clock.snapshot().running);
}

void TestPlaybackClock::repeatedSeekToTheSameTargetIsMerged() {
    PlaybackClock clock;
    const auto [a, b] = joinTwoPlaying(clock);
    readyAll(clock, {a, b});
    clock.seek(2'000'000, SeekMode::ExactFrame);
    const auto generation = clock.snapshot().generation;
    clock.markReady(a, generation);
    clock.seek(2'000'000, SeekMode::ExactFrame); // the second player's half of the same seek
    QCOMPARE(clock.snapshot().generation, generation);
    clock.seek(3'000'000, SeekMode::ExactFrame); // a different target is a new seek
    QCOMPARE(clock.snapshot().generation, generation + 1);
}

// A member that joins a timeline which played on from its last seek (the next
// recording on the same clock) and asks for that seek's target again is taken there,
// not left where the timeline stopped.
void TestPlaybackClock::seekToTheLastTargetAfterTheTimelineMovedOnIsANewSeek() {
    PlaybackClock clock;
    const auto first = clock.join([] {});
    clock.setPaused(first, false);
    clock.seek(0, SeekMode::ExactFrame);
    readyAll(clock, {first});
    QVERIFY(clock.snapshot().running);
    std::this_thread::sleep_for(50ms);
    clock.leave(first);
    const std::int64_t stopped_at_us = clock.snapshot().position_us;
    QVERIFY(stopped_at_us >= 40'000);

    const auto next = clock.join([] {});
    clock.setPaused(next, false);
    const auto generation = clock.snapshot().generation;
    clock.seek(0, SeekMode::ExactFrame);
    QCOMPARE(clock.snapshot().generation, generation + 1);
    QCOMPARE(clock.snapshot().position_us, std::int64_t(0));
}

void TestPlaybackClock::detachedMemberNoLongerHolds() {
    PlaybackClock clock;
    const auto a = clock.join([] {});
    const auto b = clock.join([] {});
    clock.setPaused(a, false);
    clock.markReady(a, clock.snapshot().generation);
    QVERIFY(!clock.snapshot().running); // b is paused and not ready
    clock.setDetached(b, true);
    QVERIFY(clock.snapshot().running);
    QVERIFY(clock.hasOtherAttachedMember(b));
    QVERIFY(!clock.hasOtherAttachedMember(a));
    clock.setDetached(b, false); // back: holds until ready again
    QVERIFY(!clock.snapshot().running);
    clock.leave(b);
    QVERIFY(clock.snapshot().running);
}

void TestPlaybackClock::speedScalesTheTimeline_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("50 %") << 50;
    QTest::newRow("150 %") << 150;
}

void TestPlaybackClock::speedScalesTheTimeline() {
    QFETCH(int, percent);
    PlaybackClock clock;
    const auto a = clock.join([] {});
    clock.setPaused(a, false);
    clock.markReady(a, clock.snapshot().generation);
    clock.setSpeed(percent);
    QCOMPARE(clock.snapshot().speed_percent, percent);
    const auto wait = clock.wallTimeUntil(clock.snapshot().position_us + 300'000);
    const auto expected_us = 300'000 * 100 / percent;
    const auto wait_us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    QVERIFY2(std::abs(wait_us - expected_us) < 5'000, qPrintable(QString::number(wait_us)));

    const auto start = clock.snapshot().position_us;
    const auto wall_start = PlaybackClock::Clock::now();
    std::this_thread::sleep_for(100ms);
    const auto advanced = clock.snapshot().position_us - start;
    const auto wall_us =
        std::chrono::duration_cast<std::chrono::microseconds>(PlaybackClock::Clock::now() - wall_start)
            .count();
    QVERIFY(std::abs(advanced - wall_us * percent / 100) < 3'000);
}

void TestPlaybackClock::membersAreWokenOnEveryChangeAndNotAfterLeaving() {
    PlaybackClock clock;
    std::atomic<int> wakes{0};
    const auto a = clock.join([&] { ++wakes; });
    const int after_join = wakes;
    clock.setPaused(a, false);
    QVERIFY(wakes > after_join);
    int before = wakes;
    clock.seek(1000, SeekMode::ExactFrame);
    QVERIFY(wakes > before);
    before = wakes;
    clock.setSpeed(120);
    QVERIFY(wakes > before);
    clock.leave(a);
    before = wakes;
    const auto b = clock.join([] {});
    clock.setPaused(b, false);
    clock.seek(0, SeekMode::ExactFrame);
    QCOMPARE(wakes.load(), before);
}

QTEST_GUILESS_MAIN(TestPlaybackClock)
#include "tst_playback_clock.moc"
