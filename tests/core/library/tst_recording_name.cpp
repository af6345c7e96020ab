#include "core/library/LibraryDate.h"
#include "core/library/RecordingName.h"

#include <QTest>

using namespace trevano;

class TestRecordingName : public QObject {
    Q_OBJECT
private slots:
    void classifies_data();
    void classifies();
    void pairsFrontAndRear_data();
    void pairsFrontAndRear();
    void chronologicalKeyDropsThreeCharacters();
    void dayNumbersAndSeconds();
    void shortDatePatterns_data();
    void shortDatePatterns();
};

void TestRecordingName::classifies_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("list_kind");
    QTest::addColumn<int>("evttype");

    QTest::newRow("event") << "evt_141023_123519_1.mp4" << true << "EVT" << 1;
    QTest::newRow("normal rec") << "rec_141023_123519_1.mp4" << true << "NOR" << 0;
    QTest::newRow("normal ini") << "ini_141023_123519_1.mp4" << true << "NOR" << 0;
    QTest::newRow("manual") << "emg_141023_123519_1.mp4" << true << "EMG" << 3;
    QTest::newRow("upper case") << "EVT_141023_123519_1.MP4" << true << "EVT" << 1;
    QTest::newRow("img is stored, not listed") << "img_141023_123519_1.mp4" << false << "Unknown" << 2;
    QTest::newRow("no kind word") << "abc_141023_123519_1.mp4" << false << "Unknown" << 9;
    QTest::newRow("not mp4") << "evt_141023_123519_1.avi" << false << "Unknown" << 9;
    // Two kind words: the two orders disagree.
    QTest::newRow("rec and evt") << "rec_evt_1023_123519_1.mp4" << true << "EVT" << 0;
    QTest::newRow("emg and img") << "emg_img_1023_123519_1.mp4" << true << "EMG" << 2;
    QTest::newRow("kind word anywhere") << "x_20141023_rec_1.mp4" << true << "NOR" << 0;
}

void TestRecordingName::classifies() {
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QFETCH(QString, list_kind);
    QFETCH(int, evttype);
    QCOMPARE(RecordingName::isListedKind(name), listed);
    QCOMPARE(RecordingName::listKindText(RecordingName::listKind(name)), list_kind);
    QCOMPARE(int(RecordingName::eventType(name)), evttype);
}

void TestRecordingName::pairsFrontAndRear_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rear");
    QTest::addColumn<bool>("rear_only");
    QTest::addColumn<QString>("partner");

    QTest::newRow("front") << "rec_141023_123519_1.mp4" << false << false << "rec_141023_123519_2.mp4";
    QTest::newRow("rear") << "rec_141023_123519_2.mp4" << true << true << "rec_141023_123519_2.mp4";
    QTest::newRow("neither suffix is a front file")
        << "rec_141023_123519.mp4" << false << false << "rec_141023_123519_2.mp4";
    QTest::newRow("upper-case rear") << "REC_141023_123519_2.MP4" << true << true
                                     << "REC_141023_123519_2.MP4";
}

void TestRecordingName::pairsFrontAndRear() {
    QFETCH(QString, name);
    QFETCH(bool, rear);
    QFETCH(bool, rear_only);
    QFETCH(QString, partner);
    QCOMPARE(RecordingName::side(name) == ViewSide::Rear, rear);
    QCOMPARE(RecordingName::isRearOnly(name), rear_only);
    QCOMPARE(RecordingName::rearPartnerName(name), partner);
}

void TestRecordingName::chronologicalKeyDropsThreeCharacters() {
    QCOMPARE(RecordingName::chronologicalKey(QStringLiteral("evt_141023_123519_1.mp4")),
             QByteArray("_141023_123519_1.mp4"));
    QVERIFY(RecordingName::chronologicalKey(QStringLiteral("rec_141023_090000_1.mp4")) <
            RecordingName::chronologicalKey(QStringLiteral("evt_141023_123519_1.mp4")));
}

void TestRecordingName::dayNumbersAndSeconds() {
    QCOMPARE(LibraryDate::dayNumber(QDate(1899, 12, 31)), 1);
    QCOMPARE(LibraryDate::dayNumber(QDate(2014, 10, 23)), 41935);
    QCOMPARE(LibraryDate::dateOfDay(41935), QDate(2014, 10, 23));
    QCOMPARE(LibraryDate::secondsOfDay(QTime(0, 1, 5)), 65);
    QCOMPARE(LibraryDate::timeOfSeconds(45319), QTime(12, 35, 19));
}

void TestRecordingName::shortDatePatterns_data() {
    QTest::addColumn<QString>("locale_pattern");
    QTest::addColumn<QString>("folder_list");
    QTest::addColumn<QString>("library");

    QTest::newRow("d/M/yyyy") << "d/M/yyyy"
                              << "dd/MM/yyyy"
                              << "dd/MM/yyyy";
    QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy"
                                << "dd.MM.yyyy"
                                << "dd.MM.yyyy";
    QTest::newRow("yyyy-M-d") << "yyyy-M-d"
                              << "yyyy-MM-dd"
                              << "yyyy-MM-dd";
    QTest::newRow("M/d/yyyy") << "M/d/yyyy"
                              << "MM/dd/yyyy"
                              << "MM/dd/yyyy";
    QTest::newRow("yyyy/MM/dd") << "yyyy/MM/dd"
                                << "yyyy/MM/dd"
                                << "yyyy/MM/dd";
    // Two-digit years would break the ten-character date: the list falls back.
    QTest::newRow("M/d/yy") << "M/d/yy"
                            << "yyyy-MM-dd"
                            << "yyyy-MM-dd";
}

void TestRecordingName::shortDatePatterns() {
    QFETCH(QString, locale_pattern);
    QFETCH(QString, folder_list);
    QFETCH(QString, library);
    QCOMPARE(ShortDatePattern::folderListPattern(locale_pattern), folder_list);
    QCOMPARE(ShortDatePattern::libraryPattern(locale_pattern), library);
    const QString text =
        ShortDatePattern::dateTimeText(QDateTime(QDate(2014, 5, 3), QTime(9, 5, 7)), folder_list);
    QCOMPARE(text.size(), 19);
    QVERIFY(text.endsWith(QLatin1String(" 09:05:07")));
    QCOMPARE(ShortDatePattern::dateTimeText(LibraryDate::dayNumber(QDate(2014, 5, 3)), 9 * 3600 + 5 * 60 + 7,
                                            library),
             QDate(2014, 5, 3).toString(library) + QStringLiteral(" 09:05:07"));
}

QTEST_GUILESS_MAIN(TestRecordingName)
#include "tst_recording_name.moc"
