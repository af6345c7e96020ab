#include "core/settings/SetupFieldEditor.h"
#include "core/settings/SetupInfoCodec.h"
#include "core/settings/SetupInfoDescription.h"

#include "SetupTestRecords.h"

#include <QtTest>

using namespace trevano;

using testing::sampleSetupRecord;

class TestSetupFieldEditor : public QObject {
    Q_OBJECT

private slots:
    void assignmentsInTheUsersTerms_data() {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("quality=High") << "quality=High"
                                      << "video_quality,frame_rate" << QList<int>{25, 10};
        QTest::newRow("quality=normal") << "quality=normal"
                                        << "video_quality,frame_rate" << QList<int>{20, 15};
        QTest::newRow("gsensor=0.4,0.5,0.5") << "gsensor=0.4,0.5,0.5"
                                             << "gsensor_x,gsensor_y,gsensor_z" << QList<int>{25, 31, 31};
        QTest::newRow("gsensor=0.3,0.3,0.3") << "gsensor=0.3,0.3,0.3"
                                             << "gsensor_x,gsensor_y,gsensor_z" << QList<int>{19, 19, 19};
        QTest::newRow("gsensor=2.0,0.1,1") << "gsensor=2.0,0.1,1"
                                           << "gsensor_x,gsensor_y,gsensor_z" << QList<int>{126, 6, 63};
        QTest::newRow("gsensor=Low") << "gsensor=Low"
                                     << "gsensor_x,gsensor_y,gsensor_z" << QList<int>{44, 44, 44};
        QTest::newRow("gsensor_y=0.7") << "gsensor_y=0.7"
                                       << "gsensor_x,gsensor_y,gsensor_z" << QList<int>{31, 44, 31};
        QTest::newRow("record_time=1:50") << "record_time=1:50"
                                          << "record_time" << QList<int>{110};
        QTest::newRow("record_time=0:30") << "record_time=0:30"
                                          << "record_time" << QList<int>{30};
        QTest::newRow("record_time=2:00") << "record_time=2:00"
                                          << "record_time" << QList<int>{120};
        QTest::newRow("record_time=90") << "record_time=90"
                                        << "record_time" << QList<int>{90};
        QTest::newRow("event_before=15") << "event_before=15"
                                         << "event_before" << QList<int>{15};
        QTest::newRow("event_after=5") << "event_after=5"
                                       << "event_after" << QList<int>{5};
        QTest::newRow("brightness=-2") << "brightness=-2"
                                       << "brightness" << QList<int>{2};
        QTest::newRow("brightness=4") << "brightness=4"
                                      << "brightness" << QList<int>{8};
        QTest::newRow("time_zone=0") << "time_zone=0"
                                     << "time_zone" << QList<int>{0};
        QTest::newRow("time_zone=none") << "time_zone=none"
                                        << "time_zone" << QList<int>{65535};
        QTest::newRow("buzzer=off") << "buzzer=off"
                                    << "buzzer_on" << QList<int>{0};
        QTest::newRow("mic=off") << "mic=off"
                                 << "mic_on" << QList<int>{0};
        QTest::newRow("user_time_active=no") << "user_time_active=no"
                                             << "user_time_active" << QList<int>{0};
        QTest::newRow("user_date=2024-02-29") << "user_date=2024-02-29"
                                              << "user_year,user_month,user_day" << QList<int>{24, 2, 29};
        QTest::newRow("user_date=2000-01-01") << "user_date=2000-01-01"
                                              << "user_year,user_month,user_day" << QList<int>{0, 1, 1};
        QTest::newRow("user_date=9999-12-31") << "user_date=9999-12-31"
                                              << "user_year,user_month,user_day" << QList<int>{7999, 12, 31};
        QTest::newRow("user_time=23:59:58") << "user_time=23:59:58"
                                            << "user_hour,user_minute,user_second" << QList<int>{23, 59, 58};
    }
    void assignmentsInTheUsersTerms() {
        QFETCH(QString, assignment);
        QFETCH(QString, fields);
        QFETCH(QList<int>, values);
        SetupInfo info = sampleSetupRecord();
        QCOMPARE(SetupFieldEditor::apply(info, assignment), QString());
        QList<int> actual;
        for (const auto& name : fields.split(','))
            actual << info.*testing::setupField(name);
        QCOMPARE(actual, values);
    }

    void outOfRangeValuesChangeNothing_data() {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("message_part");
        for (const char* bad :
             {"quality=Ultra",     "gsensor=0.05,1,1", "gsensor=2.1,1,1",     "gsensor=0.45,1,1",
              "gsensor=1,1",       "gsensor_x=abc",    "record_time=0:20",    "record_time=1:55",
              "record_time=2:10",  "record_time=3:00", "record_time=55",      "event_before=4",
              "event_after=16",    "brightness=5",     "brightness=-5",       "time_zone=25",
              "time_zone=-1",      "buzzer=maybe",     "user_time_active=on", "user_date=2023-02-29",
              "user_time=24:00:00"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << QString::fromLatin1(bad);
        // Values that would wrap in a 16-bit field to an accepted one.
        for (const char* wrapping : {"record_time=65596", "event_before=65541", "event_after=65551",
                                     "brightness=65532", "time_zone=65548", "record_time=-65476"})
            QTest::newRow(wrapping) << QString::fromLatin1(wrapping) << QString::fromLatin1(wrapping);
        QTest::newRow("unknown key") << "volume=3"
                                     << "unknown key \"volume\"";
        QTest::newRow("no equals sign") << "quality"
                                        << "expected KEY=VALUE";
    }
    void userDateOutsideTheRecordIsRefused_data() {
        QTest::addColumn<QString>("date");
        QTest::newRow("1999-12-31, stored as 65535") << "1999-12-31";
        QTest::newRow("1970-01-01") << "1970-01-01";
        QTest::newRow("0100-01-01") << "0100-01-01";
    }
    // The year is stored less 2000 in an unsigned 16-bit field: an earlier year would
    // wrap. The message names the key and the dates that can be stored.
    void userDateOutsideTheRecordIsRefused() {
        QFETCH(QString, date);
        SetupInfo info = sampleSetupRecord();
        const QString error = SetupFieldEditor::apply(info, QStringLiteral("user_date=") + date);
        QVERIFY2(error.contains(QStringLiteral("user_date=") + date), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("2000-01-01 to 9999-12-31")), qPrintable(error));
        QVERIFY(info == sampleSetupRecord());
    }

    void outOfRangeValuesChangeNothing() {
        QFETCH(QString, assignment);
        QFETCH(QString, message_part);
        SetupInfo info = sampleSetupRecord();
        const QString error = SetupFieldEditor::apply(info, assignment);
        QVERIFY2(error.contains(message_part), qPrintable(error));
        QVERIFY(info == sampleSetupRecord());
    }

    void applyAllIsAllOrNothing() {
        SetupInfo info = sampleSetupRecord();
        QVERIFY(!SetupFieldEditor::applyAll(info, {"quality=Best", "brightness=9"}).isEmpty());
        QVERIFY(info == sampleSetupRecord());
        QCOMPARE(SetupFieldEditor::applyAll(info, {"quality=Best", "brightness=1"}), QString());
        QCOMPARE(int(info.video_quality), 30);
        QCOMPARE(int(info.brightness), 5);
    }

    void descriptionNamesEveryFieldWithItsMeaning() {
        const QStringList lines = SetupInfoDescription::lines(sampleSetupRecord());
        const QStringList names{
            "magic",       "video_width", "video_height",  "gsensor_x",    "gsensor_y",   "gsensor_z",
            "record_time", "reserved_a",  "video_quality", "event_before", "event_after", "fixed_value",
            "reserved_b",  "mic_on",      "buzzer_on",     "reserved_c",   "time_zone",   "user_time_active",
            "user_year",   "user_month",  "user_day",      "user_hour",    "user_minute", "user_second",
            "frame_rate",  "brightness"};
        QCOMPARE(lines.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(lines[i].startsWith(names[i] + "="), qPrintable(lines[i]));
        QVERIFY(lines.contains("gsensor_x=31 (0.5 g)"));
        QVERIFY(lines.contains("video_quality=25 (High)"));
        QVERIFY(lines.contains("time_zone=21 ((GMT +9:00) Tokyo, Seoul, Osaka, Sapporo, Yakutsk)"));
        QVERIFY(lines.contains("record_time=60 (1 min 0 s)"));
        QVERIFY(lines.contains("user_year=24 (2024-05-06)"));
        QVERIFY(lines.contains("brightness=4 (level 0)"));
        QVERIFY(lines.contains("magic=51 4F 52 41 (\"QORA\", recorder configuration)"));
        QVERIFY(lines.contains("reserved_a=41378 (not interpreted, kept on save)"));
        QVERIFY(lines.contains("reserved_c=C1 C2 C3 C4 (not interpreted, kept on save)"));
    }

    void descriptionFlagsValuesTheWindowCannotShow() {
        SetupInfo info = sampleSetupRecord();
        info.user_month = 2;
        info.user_day = 31;
        info.video_quality = 26;
        info.time_zone = 65535;
        info.user_time_active = 2;
        const QStringList lines = SetupInfoDescription::lines(info);
        QVERIFY(lines.contains("user_day=31 (2024-2-31 is no calendar date; the window shows today's date)"));
        QVERIFY(lines.contains("video_quality=26 (unknown quality)"));
        QVERIFY(lines.contains("time_zone=65535 (no zone selected)"));
        QVERIFY(lines.contains("user_time_active=2 (invalid, neither yes (1) nor no (0))"));
    }
};

QTEST_GUILESS_MAIN(TestSetupFieldEditor)
#include "tst_setup_field_editor.moc"
