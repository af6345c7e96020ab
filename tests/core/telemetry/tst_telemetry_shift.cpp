// The telemetry shift: every fix and sample moved against the pictures by one rule, for the
// model every consumer takes and for the viewer's lists (a recording's or a trip's).

#include "core/sensor/GpsTimeline.h"
#include "core/sensor/SensorData.h"
#include "core/sensor/SensorDataShift.h"
#include "core/telemetry/TelemetryShift.h"

#include <QTest>

#include <limits>

using namespace trevano;

namespace {

using Times = std::vector<std::uint32_t>;

// A fix every second from 0 s to 4 s (UTC from 10:00:00) and a sample every 500 ms from 0 to
// 4.5 s; optionally a defect after the third fix and the fifth sample.
Telemetry drive(bool damaged = false) {
    // Latitude grows by one degree each second, so every fix stays unique and can be matched back
    // to its unshifted original after the shift.
    Telemetry telemetry;
    telemetry.format_name = QStringLiteral("test");
    // Five fixes at 0, 1000, 2000, 3000 and 4000 ms. utc_ms is a fixed base plus the same offset
    // and is kept apart from time_ms, so the tests can show the shift leaves it alone.
    for (std::uint32_t t = 0; t <= 4000; t += 1000) {
        GpsFix fix;
        fix.time_ms = t;
        fix.utc_ms = 1'800'000'000'000 + qint64(t);
        fix.latitude_deg = 50 + t / 1000.0;
        telemetry.fixes.push_back(fix);
    }
    // Ten samples from 0 to 4500 ms. x_g equals the time in seconds, which marks each sample.
    for (std::uint32_t t = 0; t < 5000; t += 500)
        telemetry.acceleration.push_back({t, t / 1000.0, 0, 0});
    // The defect's counts say 3 fixes and 5 samples come before it. The shift rows expect these
    // counts to shrink as early readings are dropped.
    if (damaged)
        telemetry.defect = TelemetryDefect{QStringLiteral("bad record"), 3, 5};
    return telemetry;
}

// Collects time_ms from any reading type, in order, so a whole list can be checked with one
// QCOMPARE.
template <typename Reading> Times timesOf(const std::vector<Reading>& readings) {
    Times times;
    for (const Reading& reading : readings)
        times.push_back(reading.time_ms);
    return times;
}

} // namespace

class TestTelemetryShift : public QObject {
    Q_OBJECT

private slots:
    // The rows trace the rule. A shift is clamped to ±600000 ms, and a result below zero or above
    // the largest uint32 drops the reading. For example, 0 + 900000 becomes 0 + 600000, and 700000
    // − 900000 becomes 700000 − 600000 = 100000.
    void shiftedTime_data() {
        QTest::addColumn<quint32>("time_ms");
        QTest::addColumn<qint32>("shift_ms");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<quint32>("expected_ms");

        QTest::newRow("none") << 1500u << 0 << true << 1500u;
        QTest::newRow("later") << 1500u << 100 << true << 1600u;
        QTest::newRow("earlier") << 1500u << -100 << true << 1400u;
        QTest::newRow("earlier to the start") << 1500u << -1500 << true << 0u;
        // −1500 lands exactly on 0 and is kept. −1501 goes one below zero and is dropped.
        QTest::newRow("earlier than the start") << 1500u << -1501 << false << 0u;
        QTest::newRow("ten minutes later") << 0u << 600000 << true << 600000u;
        QTest::newRow("beyond ten minutes is ten minutes") << 0u << 900000 << true << 600000u;
        QTest::newRow("beyond ten minutes earlier is ten minutes") << 700000u << -900000 << true << 100000u;
        // max − 50 + 100 goes 49 past the largest value and is dropped. max − 100 + 100 lands
        // exactly on it and is kept.
        QTest::newRow("past the largest time")
            << std::numeric_limits<quint32>::max() - 50 << 100 << false << 0u;
        QTest::newRow("the largest time") << std::numeric_limits<quint32>::max() - 100 << 100 << true
                                          << std::numeric_limits<quint32>::max();
    }
    void shiftedTime() {
        QFETCH(quint32, time_ms);
        QFETCH(qint32, shift_ms);
        QFETCH(bool, kept);
        QFETCH(quint32, expected_ms);
        // expected_ms is compared only when a value comes back, so the 0 in dropped rows is never
        // read.
        const std::optional<std::uint32_t> moved = TelemetryShift::shiftedTime(time_ms, shift_ms);
        QCOMPARE(moved.has_value(), kept);
        if (kept)
            QCOMPARE(*moved, expected_ms);
    }

    // The model: every fix and sample moved, those before the start dropped, the receiver's
    // UTC and positions untouched, a defect's counts following what was dropped before it.
    void applied_data() {
        QTest::addColumn<qint32>("shift_ms");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<Times>("fix_times");
        QTest::addColumn<Times>("sample_times");
        QTest::addColumn<int>("fixes_before");
        QTest::addColumn<int>("samples_before");

        QTest::newRow("none") << 0 << false << Times{0, 1000, 2000, 3000, 4000}
                              << Times{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500} << 0 << 0;
        QTest::newRow("a tenth later")
            << 100 << false << Times{100, 1100, 2100, 3100, 4100}
            << Times{100, 600, 1100, 1600, 2100, 2600, 3100, 3600, 4100, 4600} << 0 << 0;
        // −1500 drops the fixes at 0 and 1000 and the samples at 0, 500 and 1000. The three
        // remaining fixes read 500, 1500 and 2500, and seven samples remain.
        QTest::newRow("1.5 s earlier") << -1500 << false << Times{500, 1500, 2500}
                                       << Times{0, 500, 1000, 1500, 2000, 2500, 3000} << 0 << 0;
        // Of the 3 fixes before the defect, 2 are dropped, leaving 1. Of the 5 samples before it,
        // 3 are dropped, leaving 2.
        QTest::newRow("1.5 s earlier, damaged") << -1500 << true << Times{500, 1500, 2500}
                                                << Times{0, 500, 1000, 1500, 2000, 2500, 3000} << 1 << 2;
        // A later shift drops nothing, so the counts before the defect stay 3 and 5.
        QTest::newRow("later, damaged")
            << 2000 << true << Times{2000, 3000, 4000, 5000, 6000}
            << Times{2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500} << 3 << 5;
        // Every reading is dropped, but the defect itself is kept, with both counts at 0.
        QTest::newRow("all of it before the start") << -20000 << true << Times{} << Times{} << 0 << 0;
        // 1'000'000 is clamped to 600000, so each time moves by exactly that much.
        QTest::newRow("beyond the limit is the limit")
            << 1'000'000 << false << Times{600000, 601000, 602000, 603000, 604000}
            << Times{600000, 600500, 601000, 601500, 602000, 602500, 603000, 603500, 604000, 604500} << 0
            << 0;
    }
    void applied() {
        QFETCH(qint32, shift_ms);
        QFETCH(bool, damaged);
        QFETCH(Times, fix_times);
        QFETCH(Times, sample_times);
        QFETCH(int, fixes_before);
        QFETCH(int, samples_before);

        // Only the damaged rows get a defect, which sets the expected has_value() checked at the
        // end.
        Telemetry read = drive(damaged);
        // A car's own signals, one with each fix, move with the fixes.
        for (const GpsFix& fix : read.fixes) {
            VehicleSignalSample signal;
            signal.time_ms = fix.time_ms;
            read.vehicle_signals.push_back(signal);
        }
        // The signals' count is set equal to the fixes' count because there is one signal per fix,
        // so after the shift it must equal the expected fix count.
        if (read.defect)
            read.defect->vehicle_signals_before = read.defect->fixes_before;
        const Telemetry shifted = TelemetryShift::applied(read, shift_ms);
        QCOMPARE(timesOf(shifted.fixes), fix_times);
        QCOMPARE(timesOf(shifted.acceleration), sample_times);
        QCOMPARE(timesOf(shifted.vehicle_signals), fix_times);
        QCOMPARE(shifted.format_name, read.format_name);
        // A fix keeps what the receiver said; only its place in the recording moves.
        for (const GpsFix& fix : shifted.fixes) {
            // Latitude identifies the original fix, since drive() gives each fix its own.
            const auto same = std::find_if(read.fixes.begin(), read.fixes.end(), [&](const GpsFix& was) {
                return was.latitude_deg == fix.latitude_deg;
            });
            QVERIFY(same != read.fixes.end());
            QCOMPARE(fix.utc_ms, same->utc_ms);
            // clamped() applies the same ±600000 ms limit, so in the over-limit row each fix is
            // checked to have moved by 600000.
            QCOMPARE(qint64(fix.time_ms), qint64(same->time_ms) + TelemetryShift::clamped(shift_ms));
        }
        QCOMPARE(shifted.defect.has_value(), damaged);
        if (damaged) {
            QCOMPARE(int(shifted.defect->fixes_before), fixes_before);
            QCOMPARE(int(shifted.defect->acceleration_before), samples_before);
            QCOMPARE(int(shifted.defect->vehicle_signals_before), fixes_before);
        }
    }

    // The text always has a sign and one decimal of seconds. −1250 ms (−1.25 s) shows as −1.3. −40
    // ms rounds to 0.0 and shows a plus sign. 900000 ms is clamped and shows +600.0.
    void text_data() {
        QTest::addColumn<qint32>("shift_ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "+0.0 s";
        QTest::newRow("a tenth later") << 100 << "+0.1 s";
        QTest::newRow("a tenth earlier") << -100 << "-0.1 s";
        QTest::newRow("seconds") << 12300 << "+12.3 s";
        QTest::newRow("rounded") << -1250 << "-1.3 s";
        QTest::newRow("too small to show") << -40 << "+0.0 s";
        QTest::newRow("the limit") << -600000 << "-600.0 s";
        QTest::newRow("beyond the limit") << 900000 << "+600.0 s";
    }
    void text() {
        QFETCH(qint32, shift_ms);
        QFETCH(QString, text);
        QCOMPARE(TelemetryShift::text(shift_ms), text);
    }

    // Only a whole number of milliseconds within ±600000 reads. Unlike shiftedTime and text, a
    // value over the limit is refused here rather than clamped.
    void parseMs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint32>("shift_ms");
        QTest::newRow("later") << "1500" << true << 1500;
        QTest::newRow("signed") << "+250" << true << 250;
        QTest::newRow("earlier") << "-600000" << true << -600000;
        QTest::newRow("beyond the limit") << "600001" << false << 0;
        QTest::newRow("far beyond") << "-99999999999999" << false << 0;
        QTest::newRow("seconds are not ms") << "1.5" << false << 0;
        QTest::newRow("a word") << "late" << false << 0;
        QTest::newRow("nothing") << "" << false << 0;
    }
    void parseMs() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(qint32, shift_ms);
        QString problem;
        const std::optional<std::int32_t> parsed = TelemetryShift::parseMs(text, &problem);
        QCOMPARE(parsed.has_value(), read);
        // The problem text must be empty exactly when parsing succeeds, and filled exactly when it
        // fails.
        QCOMPARE(problem.isEmpty(), read);
        if (read)
            QCOMPARE(*parsed, shift_ms);
    }

    // The viewer's lists of a trip of two 3 s files (joined: the second's times from 3 s):
    // shifting again and again starts from the lists as read, the moments follow their
    // G-sensor records, and the GPS timeline gives each second its shifted fix.
    void viewerLists_data() {
        QTest::addColumn<QList<qint32>>("shifts_ms"); // applied one after another
        QTest::addColumn<Times>("gsensor_times");
        QTest::addColumn<Times>("gps_times");
        QTest::addColumn<Times>("moment_times");
        QTest::addColumn<int>("fix_at_second_3"); // index into the shifted GPS list

        // As read, each 3 s part has G-sensor records at 0 and 1500 and fixes at whole seconds.
        // The moments are merged with the G-sensor one first at a tie, which gives the pairs at 0
        // and 3000. Second 3 gets the fix at index 3.
        QTest::newRow("as read") << QList<qint32>{0} << Times{0, 1500, 3000, 4500}
                                 << Times{0, 1000, 2000, 3000, 4000, 5000}
                                 << Times{0, 0, 1000, 1500, 2000, 3000, 3000, 4000, 4500, 5000} << 3;
        // After +1000, second 3 gets index 2, the fix read at 2000 ms and now at 3000.
        QTest::newRow("a second later")
            << QList<qint32>{1000} << Times{1000, 2500, 4000, 5500}
            << Times{1000, 2000, 3000, 4000, 5000, 6000}
            << Times{1000, 1000, 2000, 2500, 3000, 4000, 4000, 5000, 5500, 6000} << 2;
        // −1500 drops the G-sensor record at 0 and the fixes at 0 and 1000. The second part's data
        // then lies partly inside the first 3 s.
        QTest::newRow("the second file's data into the first")
            << QList<qint32>{-1500} << Times{0, 1500, 3000} << Times{500, 1500, 2500, 3500}
            << Times{0, 500, 1500, 1500, 2500, 3000, 3500} << 3;
        // The shifts do not add up. Each apply() starts from the remembered lists, so the final 0
        // gives back the lists as read, even though −4000 alone would have dropped readings.
        QTest::newRow("back and forth is as read")
            << QList<qint32>{-4000, 2500, 0} << Times{0, 1500, 3000, 4500}
            << Times{0, 1000, 2000, 3000, 4000, 5000}
            << Times{0, 0, 1000, 1500, 2000, 3000, 3000, 4000, 4500, 5000} << 3;
        // With no fix left, recordIndex(3) must give GpsTimeline::kPlaceholder.
        QTest::newRow("everything before the start")
            << QList<qint32>{-10000} << Times{} << Times{} << Times{} << GpsTimeline::kPlaceholder;
    }
    void viewerLists() {
        QFETCH(QList<qint32>, shifts_ms);
        QFETCH(Times, gsensor_times);
        QFETCH(Times, gps_times);
        QFETCH(Times, moment_times);
        QFETCH(int, fix_at_second_3);

        SensorData data;
        // The two parts are joined by adding 3000 ms to the second part's times.
        for (std::uint32_t part_ms : {0u, 3000u}) {
            for (std::uint32_t t : {0u, 1500u}) {
                GSensorRecord record;
                record.time_ms = part_ms + t;
                // gx holds the record's own time in seconds, so the check after the shifts can
                // prove the values stayed while the time moved.
                record.gx = float(record.time_ms) / 1000;
                data.gsensor.push_back(record);
            }
            for (std::uint32_t t = 0; t < 3000; t += 1000) {
                GpsInfo fix;
                fix.time_ms = part_ms + t;
                fix.status = GpsInfo::kValidFix;
                fix.latitude = 50 + fix.time_ms / 1000.0;
                data.gps.push_back(fix);
            }
        }
        // In time order, a G-sensor record's moment first where both share a time.
        std::size_t g = 0, p = 0;
        // A two-way merge of the G-sensor and GPS lists. The <= test puts the G-sensor moment
        // first when two times are equal.
        while (g < data.gsensor.size() || p < data.gps.size()) {
            if (g < data.gsensor.size() &&
                (p == data.gps.size() || data.gsensor[g].time_ms <= data.gps[p].time_ms)) {
                data.moments.push_back({data.gsensor[g].time_ms, std::int32_t(g)});
                ++g;
            } else {
                data.moments.push_back({data.gps[p++].time_ms, SensorMoment::kGpsRecord});
            }
        }
        // The timeline is built from the unshifted fixes, and the lookup after the shifts expects
        // it to follow them.
        data.timeline.build(data.gps);
        // The capacity and the buffer address are taken now, to require that apply() rewrites the
        // moments in place.
        const std::size_t room = data.moments.capacity();
        const SensorMoment* storage = data.moments.data();

        SensorDataShift shift;
        // remember() stores the lists as read, and every apply() after it starts from those.
        shift.remember(data);
        for (qint32 shift_ms : shifts_ms)
            shift.apply(shift_ms, data);

        QCOMPARE(timesOf(data.gsensor), gsensor_times);
        QCOMPARE(timesOf(data.gps), gps_times);
        QCOMPARE(timesOf(data.moments), moment_times);
        // Each G-sensor moment names its own record, moved with it.
        for (const SensorMoment& moment : data.moments) {
            if (!moment.isGSensor())
                continue;
            QVERIFY(std::size_t(moment.gsensor_index) < data.gsensor.size());
            QCOMPARE(data.gsensor[std::size_t(moment.gsensor_index)].time_ms, moment.time_ms);
        }
        // A record keeps its values: only its time moves.
        const qint32 last = shifts_ms.back();
        for (const GSensorRecord& record : data.gsensor)
            QCOMPARE(qint64(qRound64(double(record.gx) * 1000)) + last, qint64(record.time_ms));
        QCOMPARE(data.timeline.recordIndex(3), fix_at_second_3);
        // The per-frame lookup reads the moments on the player's thread: never reallocated.
        QCOMPARE(data.moments.data(), storage);
        QCOMPARE(data.moments.capacity(), room);
    }
};

QTEST_GUILESS_MAIN(TestTelemetryShift)
#include "tst_telemetry_shift.moc"
