#include "core/settings/SetupInfoCodec.h"
#include "core/settings/SetupRules.h"

#include <QtTest>

#include <random>

using namespace trevano;
using namespace trevano::setup;

Q_DECLARE_METATYPE(trevano::DecimalCommaMode)
Q_DECLARE_METATYPE(trevano::setup::SensitivityPreset)

namespace {

SetupInfoCodec::Bytes bytesFromIndex() {
    SetupInfoCodec::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// The u16 a little-endian reader must find at `offset` of bytesFromIndex().
std::uint16_t indexWordAt(std::size_t offset) {
    return static_cast<std::uint16_t>(offset | ((offset + 1) << 8));
}

} // namespace

class TestSetupInfoCodec : public QObject {
    Q_OBJECT

private slots:
    void recordIsFiftySixBytes() { QCOMPARE(SetupInfoCodec::encode(SetupInfo{}).size(), std::size_t(56)); }

    void everyFieldSitsAtItsOffsetLittleEndian_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");
        const SetupInfo info = SetupInfoCodec::decode(bytesFromIndex());
        const auto row = [](const char* name, std::size_t offset, std::uint16_t value) {
            QTest::newRow(name) << int(offset) << int(value);
        };
        using O = SetupInfoCodec::Offsets;
        row("video_width", 4, info.video_width);
        row("video_height", 6, info.video_height);
        row("gsensor_x", 8, info.gsensor_x);
        row("gsensor_y", 10, info.gsensor_y);
        row("gsensor_z", 12, info.gsensor_z);
        row("record_time", 14, info.record_time);
        row("reserved_a", 16, info.reserved_a);
        row("video_quality", 18, info.video_quality);
        row("event_before", 20, info.event_before);
        row("event_after", 22, info.event_after);
        row("fixed_value", 24, info.fixed_value);
        row("reserved_b", 26, info.reserved_b);
        row("mic_on", 28, info.mic_on);
        row("buzzer_on", 30, info.buzzer_on);
        row("time_zone", 36, info.time_zone);
        row("user_time_active", 38, info.user_time_active);
        row("user_year", 40, info.user_year);
        row("user_month", 42, info.user_month);
        row("user_day", 44, info.user_day);
        row("user_hour", 46, info.user_hour);
        row("user_minute", 48, info.user_minute);
        row("user_second", 50, info.user_second);
        row("frame_rate", 52, info.frame_rate);
        row("brightness", O::brightness, info.brightness);
    }
    void everyFieldSitsAtItsOffsetLittleEndian() {
        QFETCH(int, offset);
        QFETCH(int, value);
        QCOMPARE(value, int(indexWordAt(std::size_t(offset))));
    }

    void byteFieldsKeepTheirOrder() {
        const SetupInfo info = SetupInfoCodec::decode(bytesFromIndex());
        QCOMPARE(info.magic, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
        QCOMPARE(info.reserved_c, (std::array<std::uint8_t, 4>{32, 33, 34, 35}));
    }

    void encodeWritesEachFieldLowByteFirst() {
        SetupInfo info;
        info.magic = SetupInfoCodec::kMagic;
        info.video_width = 1280;
        info.gsensor_z = 0x1234;
        info.time_zone = 65535;
        info.brightness = 0xABCD;
        const auto bytes = SetupInfoCodec::encode(info);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), 4), QByteArray("QORA"));
        QCOMPARE(int(bytes[4]), 0x00);
        QCOMPARE(int(bytes[5]), 0x05);
        QCOMPARE(int(bytes[12]), 0x34);
        QCOMPARE(int(bytes[13]), 0x12);
        QCOMPARE(int(bytes[36]), 0xFF);
        QCOMPARE(int(bytes[37]), 0xFF);
        QCOMPARE(int(bytes[54]), 0xCD);
        QCOMPARE(int(bytes[55]), 0xAB);
    }

    void anyBytesRoundTripUnchanged() {
        std::mt19937 random(8);
        for (int round = 0; round < 200; ++round) {
            SetupInfoCodec::Bytes bytes{};
            for (auto& byte : bytes)
                byte = static_cast<std::uint8_t>(random());
            QCOMPARE(SetupInfoCodec::encode(SetupInfoCodec::decode(bytes)), bytes);
        }
    }

    void decodePrefixNeedsFiftySixBytes() {
        QVERIFY(!SetupInfoCodec::decodePrefix(QByteArray(55, '\x01')));
        QByteArray longer(100, '\0');
        longer[4] = '\x00';
        longer[5] = '\x05';
        longer[60] = '\x7F';
        const auto info = SetupInfoCodec::decodePrefix(longer);
        QVERIFY(info);
        QCOMPARE(int(info->video_width), 1280);
    }

    void sensitivityValueToCode_data() {
        QTest::addColumn<double>("value_g");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::addColumn<int>("code");
        for (const auto mode : {DecimalCommaMode::Point, DecimalCommaMode::Comma}) {
            const QByteArray suffix = mode == DecimalCommaMode::Point ? " point" : " comma";
            QTest::newRow("0.3 is the High preset, not 18" + suffix) << 0.3 << mode << 19;
            QTest::newRow("0.1*3 is written 0.3" + suffix) << 0.1 * 3 << mode << 19;
            QTest::newRow("0.5 Normal" + suffix) << 0.5 << mode << 31;
            QTest::newRow("0.7 Low" + suffix) << 0.7 << mode << 44;
            QTest::newRow("0.4 truncates" + suffix) << 0.4 << mode << 25;
            QTest::newRow("2.0 truncates" + suffix) << 2.0 << mode << 126;
            QTest::newRow("0.1 truncates" + suffix) << 0.1 << mode << 6;
            QTest::newRow("1.0" + suffix) << 1.0 << mode << 63;
            QTest::newRow("0.6 truncates down" + suffix) << 0.6 << mode << 37;
        }
    }
    void sensitivityValueToCode() {
        QFETCH(double, value_g);
        QFETCH(DecimalCommaMode, mode);
        QFETCH(int, code);
        QCOMPARE(int(setup::sensitivityValueToCode(value_g, mode)), code);
    }

    void sensitivityCodeToValue_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("value_g");
        QTest::newRow("44") << 44 << 0.7;
        QTest::newRow("31") << 31 << 0.5;
        QTest::newRow("19") << 19 << 0.3;
        QTest::newRow("25") << 25 << 0.4;
        QTest::newRow("6") << 6 << 0.1;
        QTest::newRow("63") << 63 << 1.0;
        QTest::newRow("126") << 126 << 2.0;
        QTest::newRow("0") << 0 << 0.0;
    }
    void sensitivityCodeToValue() {
        QFETCH(int, code);
        QFETCH(double, value_g);
        QCOMPARE(setup::sensitivityCodeToValue(std::uint16_t(code)), value_g);
    }

    void everyShownValueSavesBackToACodeShowingTheSame() {
        // What the box shows after loading must save as a code that shows the same.
        for (int code = 6; code <= 126; ++code) {
            const double shown = setup::sensitivityCodeToValue(std::uint16_t(code));
            const auto saved = setup::sensitivityValueToCode(shown, DecimalCommaMode::Point);
            QCOMPARE(setup::sensitivityCodeToValue(saved), shown);
        }
    }

    void presetDetection_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<SensitivityPreset>("preset");
        QTest::newRow("31 31 31") << 31 << 31 << 31 << SensitivityPreset::Normal;
        QTest::newRow("44 44 44") << 44 << 44 << 44 << SensitivityPreset::Low;
        QTest::newRow("19 19 19") << 19 << 19 << 19 << SensitivityPreset::High;
        QTest::newRow("31 31 44") << 31 << 31 << 44 << SensitivityPreset::UserSet;
        QTest::newRow("44 44 31") << 44 << 44 << 31 << SensitivityPreset::UserSet;
        QTest::newRow("18 18 18") << 18 << 18 << 18 << SensitivityPreset::UserSet;
    }
    void presetDetection() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        QFETCH(SensitivityPreset, preset);
        QCOMPARE(detectSensitivityPreset(std::uint16_t(x), std::uint16_t(y), std::uint16_t(z)), preset);
    }

    void presetFromShownValues_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::addColumn<SensitivityPreset>("preset");
        QTest::newRow("0.3 x3") << 0.3 << 0.3 << 0.3 << SensitivityPreset::High;
        QTest::newRow("0.3 0.3 0.4") << 0.3 << 0.3 << 0.4 << SensitivityPreset::UserSet;
        QTest::newRow("0.5 x3") << 0.5 << 0.5 << 0.5 << SensitivityPreset::Normal;
        QTest::newRow("0.7 x3") << 0.7 << 0.7 << 0.7 << SensitivityPreset::Low;
        QTest::newRow("1.0 x3") << 1.0 << 1.0 << 1.0 << SensitivityPreset::UserSet;
    }
    void presetFromShownValues() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QFETCH(SensitivityPreset, preset);
        QCOMPARE(presetFromValues(x, y, z, DecimalCommaMode::Point), preset);
        QCOMPARE(presetFromValues(x, y, z, DecimalCommaMode::Comma), preset);
    }

    void recordTime_data() {
        QTest::addColumn<int>("stored_s");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("storable");
        QTest::newRow("30") << 30 << 0 << 30 << true;
        QTest::newRow("50") << 50 << 0 << 50 << true;
        QTest::newRow("60") << 60 << 1 << 0 << true;
        QTest::newRow("110") << 110 << 1 << 50 << true;
        QTest::newRow("120") << 120 << 2 << 0 << true;
        QTest::newRow("25 below the 0-minute range") << 25 << 0 << 25 << false;
        QTest::newRow("115") << 115 << 1 << 55 << false;
        QTest::newRow("200") << 200 << 3 << 20 << false;
    }
    void recordTime() {
        QFETCH(int, stored_s);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(bool, storable);
        const auto split = splitRecordTime(std::uint16_t(stored_s));
        QCOMPARE(split.minutes, minutes);
        QCOMPARE(split.seconds, seconds);
        QCOMPARE(isStorableRecordTime(split), storable);
        QCOMPARE(int(joinRecordTime(split)), stored_s);
    }

    void recordTimeJoinWithoutMinutesIsTheSeconds() {
        QCOMPARE(int(joinRecordTime({0, 40})), 40);
        QCOMPARE(int(joinRecordTime({-1, 40})), 40);
        QCOMPARE(int(joinRecordTime({2, 0})), 120);
    }

    void secondsRanges() {
        QCOMPARE(secondsRangeFor(0)->minimum, 30);
        QCOMPARE(secondsRangeFor(0)->maximum, 50);
        QCOMPARE(secondsRangeFor(1)->minimum, 0);
        QCOMPARE(secondsRangeFor(1)->maximum, 50);
        QVERIFY(!secondsRangeFor(2)->enabled);
        QCOMPARE(secondsRangeFor(2)->maximum, 0);
        QVERIFY(!secondsRangeFor(3));
        QVERIFY(!secondsRangeFor(-1));
    }

    void userDate_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("shown"); // invalid = replaced by today
        QTest::newRow("14 is 2014") << 14 << 5 << 3 << QDate(2014, 5, 3);
        QTest::newRow("31 February") << 24 << 2 << 31 << QDate();
        QTest::newRow("29 February of a leap year") << 24 << 2 << 29 << QDate(2024, 2, 29);
        QTest::newRow("month 13") << 24 << 13 << 1 << QDate();
        QTest::newRow("day 0") << 24 << 1 << 0 << QDate();
        QTest::newRow("65535 wraps to 1999") << 65535 << 12 << 31 << QDate(1999, 12, 31);
        QTest::newRow("year 10000") << 8000 << 1 << 1 << QDate();
    }
    void userDate() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, shown);
        SetupInfo info;
        info.user_year = std::uint16_t(year);
        info.user_month = std::uint16_t(month);
        info.user_day = std::uint16_t(day);
        const auto date = storedUserDate(info);
        QCOMPARE(date.value_or(QDate()), shown);
        if (date) {
            SetupInfo saved;
            storeUserDateTime(saved, *date, QTime(0, 0));
            QCOMPARE(int(saved.user_year), year);
        }
    }

    void userTime_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<QTime>("shown");
        QTest::newRow("23:59:59") << 23 << 59 << 59 << QTime(23, 59, 59);
        QTest::newRow("24:00:00 is midnight") << 24 << 0 << 0 << QTime(0, 0, 0);
        QTest::newRow("24:00:01") << 24 << 0 << 1 << QTime();
        QTest::newRow("minute 60") << 10 << 60 << 0 << QTime();
        QTest::newRow("second 60") << 10 << 0 << 60 << QTime();
    }
    void userTime() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QTime, shown);
        SetupInfo info;
        info.user_hour = std::uint16_t(hour);
        info.user_minute = std::uint16_t(minute);
        info.user_second = std::uint16_t(second);
        QCOMPARE(storedUserTime(info).value_or(QTime()), shown);
    }

    void storeUserDateTimeDropsMilliseconds() {
        SetupInfo info;
        storeUserDateTime(info, QDate(2031, 12, 24), QTime(18, 5, 7, 999));
        QCOMPARE(int(info.user_year), 31);
        QCOMPARE(int(info.user_month), 12);
        QCOMPARE(int(info.user_day), 24);
        QCOMPARE(int(info.user_hour), 18);
        QCOMPARE(int(info.user_minute), 5);
        QCOMPARE(int(info.user_second), 7);
    }

    void qualityPresets_data() {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("frame_rate");
        QTest::newRow("Best") << int(VideoQuality::Best) << 30 << 10;
        QTest::newRow("High") << int(VideoQuality::High) << 25 << 10;
        QTest::newRow("Normal") << int(VideoQuality::Normal) << 20 << 15;
        QTest::newRow("Compact") << int(VideoQuality::Compact) << 10 << 10;
    }
    void qualityPresets() {
        QFETCH(int, quality);
        QFETCH(int, code);
        QFETCH(int, frame_rate);
        SetupInfo info;
        info.video_width = 320;
        info.video_height = 240;
        storeQualityPreset(info, VideoQuality(quality));
        QCOMPARE(int(info.video_width), 1280);
        QCOMPARE(int(info.video_height), 720);
        QCOMPARE(int(info.video_quality), code);
        QCOMPARE(int(info.frame_rate), frame_rate);
        QCOMPARE(qualityFromCode(std::uint16_t(code)), VideoQuality(quality));
    }

    void unknownQualityCodes() {
        QVERIFY(!qualityFromCode(0));
        QVERIFY(!qualityFromCode(26));
    }

    void resolutionEntries() {
        QCOMPARE(resolutionEntryFor(1280, 720), ResolutionEntry::Vga);
        QCOMPARE(resolutionEntryFor(640, 480), ResolutionEntry::Vga);
        QCOMPARE(resolutionEntryFor(320, 240), ResolutionEntry::Qvga);
        QVERIFY(!resolutionEntryFor(720, 1280));
        QVERIFY(!resolutionEntryFor(1920, 1080));
    }
};

QTEST_GUILESS_MAIN(TestSetupInfoCodec)
#include "tst_setup_info_codec.moc"
