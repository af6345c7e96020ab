#include "core/playback/PlayTime.h"
#include "core/playback/PlayerVolume.h"
#include "core/playback/SpeedStep.h"

#include <QTest>

using namespace trevano;

class TestPlaybackRules : public QObject {
    Q_OBJECT
private slots:
    void playTime_data() {
        QTest::addColumn<quint32>("duration_ms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("progress_maximum");
        QTest::addColumn<quint32>("duration_ticks");
        QTest::newRow("zero") << 0u << "00:00:00" << 0u << 0u;
        QTest::newRow("just under a minute") << 59999u << "00:00:59" << 59000u << 590u;
        QTest::newRow("over an hour") << 3725000u << "01:02:05" << 3725000u << 37250u;
        QTest::newRow("under a second") << 999u << "00:00:00" << 0u << 0u;
        QTest::newRow("hours do not wrap") << 100u * 3600000u << "100:00:00" << 360000000u << 3600000u;
    }
    void playTime() {
        QFETCH(quint32, duration_ms);
        QFETCH(QString, text);
        QFETCH(quint32, progress_maximum);
        QFETCH(quint32, duration_ticks);
        QCOMPARE(PlayTime::format(duration_ms), text);
        QCOMPARE(PlayTime::wholeSecondsMs(duration_ms), progress_maximum);
        QCOMPARE(PlayTime::durationTicks(duration_ms), duration_ticks);
    }

    void seconds() {
        QCOMPARE(PlayTime::seconds(-5), 0);
        QCOMPARE(PlayTime::seconds(0), 0);
        QCOMPARE(PlayTime::seconds(1999), 1);
    }

    // Presses of the speed buttons from 100 %, with the percent and pictures after each.
    void speedSteps_data() {
        QTest::addColumn<QString>("presses"); // L = slower, R = faster
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("large");
        QTest::addColumn<QString>("small");
        QTest::newRow("none") << "" << 100 << "" << "speed1_0";
        QTest::newRow("one slower") << "L" << 90 << "speed_minus1" << "speed1_minus1";
        QTest::newRow("five slower") << "LLLLL" << 50 << "speed_minus5" << "speed1_minus5";
        QTest::newRow("six slower stays at 50") << "LLLLLL" << 50 << "speed_minus5" << "speed1_minus5";
        QTest::newRow("six faster stays at 150") << "RRRRRR" << 150 << "speed_plus5" << "speed1_plus5";
        QTest::newRow("one back") << "RRL" << 110 << "speed_plus1" << "speed1_plus1";
        QTest::newRow("there and back") << "LR" << 100 << "" << "speed1_0";
    }
    void speedSteps() {
        QFETCH(QString, presses);
        QFETCH(int, percent);
        QFETCH(QString, large);
        QFETCH(QString, small);
        SpeedStep speed;
        for (QChar press : presses) {
            if (press == u'L')
                speed.slower();
            else if (press == u'R')
                speed.faster();
        }
        QCOMPARE(speed.percent(), percent);
        QCOMPARE(speed.largePicture(), large);
        QCOMPARE(speed.smallPicture(), small);
    }

    void speedLimitsReportNoChange() {
        SpeedStep speed;
        for (int i = 0; i < 5; ++i)
            QVERIFY(speed.faster());
        QVERIFY(!speed.faster());
        speed.reset();
        QCOMPARE(speed.percent(), 100);
    }

    void volume_data() {
        QTest::addColumn<int>("bar_position");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("level");
        QTest::addColumn<quint32>("player_volume");
        QTest::newRow("0: silent, high bits kept") << 0 << 0 << 0 << 0xFFFF0000u;
        QTest::newRow("1: half rounds up to even") << 1 << 10 << 6554 << (0xFFFF0000u | 6554u);
        QTest::newRow("3: half rounds down to even") << 3 << 30 << 19660 << (0xFFFF0000u | 19660u);
        QTest::newRow("5") << 5 << 50 << 32768 << (0xFFFF0000u | 32768u);
        QTest::newRow("7: half rounds down") << 7 << 70 << 45874 << (0xFFFF0000u | 45874u);
        QTest::newRow("10: full") << 10 << 100 << 65535 << 0xFFFFFFFFu;
        QTest::newRow("below the bar") << -1 << 0 << 0 << 0xFFFF0000u;
    }
    void volume() {
        QFETCH(int, bar_position);
        QFETCH(int, percent);
        QFETCH(int, level);
        QFETCH(quint32, player_volume);
        QCOMPARE(PlayerVolume::percentFromBarPosition(bar_position), percent);
        QCOMPARE(PlayerVolume::levelFromPercent(percent), level);
        QCOMPARE(PlayerVolume::playerVolumeFromPercent(percent), player_volume);
    }
};

QTEST_GUILESS_MAIN(TestPlaybackRules)
#include "tst_playback_rules.moc"
