#include "core/library/FolderScanner.h"
#include "core/library/LibraryDate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

void writeFile(const QString& path, qint64 size_bytes, const QDateTime& modified = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(QByteArray(size_bytes, 'x'));
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class TestFolderScanner : public QObject {
    Q_OBJECT
private slots:
    void scanListsRecordingsOnly();
    void scanRecordsLocalTimeAndSize();
    void probeFindsRearFileAnywhere();
    void probeWithoutRearFile();
    void emptyOrMissingFolder();
    void scanListsAnotherMakesMainViews_data();
    void scanListsAnotherMakesMainViews();
    void otherMakesRowsShowTheTimeInTheirNames();
    void otherMakesNamesGiveTheirKindAndTime_data();
    void otherMakesNamesGiveTheirKindAndTime();
};

void TestFolderScanner::scanListsRecordingsOnly() {
    QTemporaryDir root;
    const QString r = root.path();
    writeFile(r + "/rec_141023_100000_1.mp4", 10);
    writeFile(r + "/rec_141023_100000_2.mp4", 10);           // rear: found from its front file
    writeFile(r + "/day2/evt_141024_110000_1.mp4", 20);      // nested
    writeFile(r + "/day2/deeper/emg_141024_120000.mp4", 30); // neither suffix: like a front file
    writeFile(r + "/.hidden/ini_141025_080000_1.mp4", 5);    // hidden folders are scanned
    writeFile(r + "/ini_141023_130000_1.mp4", 0);            // empty
    writeFile(r + "/abc_141023_140000_1.mp4", 10);           // no kind word
    writeFile(r + "/rec_141023_150000_1.avi", 10);           // not a recording
    writeFile(r + "/img_141023_160000_1.mp4", 10);           // "img" is not listed
    writeFile(r + "/evt_141023_170000_1_2.mp4", 10);         // "_2.mp4" without "_1.mp4": rear

    const FolderList records = FolderScanner::scan(r);
    QStringList names;
    for (const auto& record : records)
        names << record.name;
    names.sort();
    QCOMPARE(names, QStringList({"emg_141024_120000.mp4", "evt_141024_110000_1.mp4",
                                 "ini_141025_080000_1.mp4", "rec_141023_100000_1.mp4"}));
    for (const auto& record : records) {
        QVERIFY(!record.path.endsWith('/'));
        QVERIFY2(QFile::exists(QDir(record.path).filePath(record.name)), qPrintable(record.name));
        QCOMPARE(record.kind, RecordingName::listKind(record.name));
    }
}

void TestFolderScanner::scanRecordsLocalTimeAndSize() {
    QTemporaryDir root;
    const QDateTime modified(QDate(2014, 10, 23), QTime(12, 35, 19));
    writeFile(root.path() + "/evt_141023_123519_1.mp4", 1234, modified);
    const FolderList records = FolderScanner::scan(root.path() + "/");
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].path, root.path());
    QCOMPARE(records[0].size_bytes, 1234);
    QCOMPARE(records[0].time.timeSpec(), Qt::LocalTime);
    QCOMPARE(records[0].time, modified);
    QCOMPARE(records[0].kind, ListKind::Event);
}

void TestFolderScanner::probeFindsRearFileAnywhere() {
    QTemporaryDir root;
    writeFile(root.path() + "/rec_141023_100000_1.mp4", 10);
    writeFile(root.path() + "/a/b/c/rec_141023_100000_2.mp4", 0); // even empty, even deep
    QVERIFY(FolderScanner::containsRearFiles(root.path()));
}

void TestFolderScanner::probeWithoutRearFile() {
    QTemporaryDir root;
    writeFile(root.path() + "/rec_141023_100000_1.mp4", 10);
    writeFile(root.path() + "/sub/evt_141023_100000.mp4", 10);
    writeFile(root.path() + "/sub/notes_2.txt", 10);
    QVERIFY(!FolderScanner::containsRearFiles(root.path()));
}

void TestFolderScanner::emptyOrMissingFolder() {
    QTemporaryDir root;
    QVERIFY(FolderScanner::scan(root.path()).isEmpty());
    QVERIFY(FolderScanner::scan(root.path() + "/missing").isEmpty());
    QVERIFY(!FolderScanner::containsRearFiles(root.path() + "/missing"));
}

void TestFolderScanner::scanListsAnotherMakesMainViews_data() {
    QTest::addColumn<QStringList>("files");  // relative to the card, each 10 bytes unless said
    QTest::addColumn<QString>("chosen");     // the folder the user chooses, relative to the card
    QTest::addColumn<QStringList>("listed"); // "name kind", sorted

    QTest::newRow("novatek") << QStringList{"DCIM/Movie/2023_0101_120000_001F.MP4",
                                            "DCIM/Movie/2023_0101_120000_002R.MP4",
                                            "DCIM/Movie/RO/2023_0101_120100_003F.MP4",
                                            "DCIM/Movie/RO/2023_0101_120100_004R.MP4",
                                            "DCIM/Movie/Parking/2023_0101_130000_005A.MP4",
                                            "DCIM/Movie/Parking/2023_0101_130000_006B.MP4",
                                            "DCIM/Movie/2023_0101_120000_007I.MP4"}
                             << ""
                             << QStringList{"2023_0101_120000_001F.MP4 NOR", "2023_0101_120100_003F.MP4 EVT",
                                            "2023_0101_130000_005A.MP4 NOR"};
    QTest::newRow("blackvue")
        << QStringList{"BlackVue/Record/20230101_120000_NF.mp4", "BlackVue/Record/20230101_120000_NR.mp4",
                       "BlackVue/Record/20230101_120000_N.gps",  "BlackVue/Record/20230101_120100_EF.mp4",
                       "BlackVue/Record/20230101_120100_ER.mp4", "BlackVue/Record/20230101_120200_MF.mp4",
                       "BlackVue/Record/20230101_120300_PF.mp4", "BlackVue/Record/20230101_120300_PI.mp4"}
        << ""
        << QStringList{"20230101_120000_NF.mp4 NOR", "20230101_120100_EF.mp4 EVT",
                       "20230101_120200_MF.mp4 EMG", "20230101_120300_PF.mp4 NOR"};
    QTest::newRow("blackvue, its record folder chosen")
        << QStringList{"BlackVue/Record/20230101_120100_EF.mp4", "BlackVue/Record/20230101_120100_ER.mp4"}
        << "BlackVue/Record" << QStringList{"20230101_120100_EF.mp4 EVT"};
    QTest::newRow("tesla")
        << QStringList{"TeslaCam/RecentClips/2023-01-01_12-00-00-front.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-00-00-back.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-00-00-left_repeater.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-00-00-right_repeater.mp4",
                       "TeslaCam/SavedClips/2023-01-01_12-05-00/2023-01-01_12-04-00-front.mp4",
                       "TeslaCam/SavedClips/2023-01-01_12-05-00/2023-01-01_12-04-00-back.mp4",
                       "TeslaCam/SavedClips/2023-01-01_12-05-00/event.json",
                       "TeslaCam/SentryClips/2023-01-02_09-00-00/2023-01-02_08-59-00-front.mp4"}
        << ""
        << QStringList{"2023-01-01_12-00-00-front.mp4 NOR", "2023-01-01_12-04-00-front.mp4 EVT",
                       "2023-01-02_08-59-00-front.mp4 EVT"};
    // Its names hold "rec" and ".mp4", as the recorder's do, but the recorder's rule reads
    // no time from them: the make's rule decides, so its rear views are no rows.
    QTest::newRow("thinkware") << QStringList{"cont_rec/REC_2023_01_01_12_00_00_F.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_00_R.MP4",
                                              "evt_rec/REC_2023_01_01_12_01_00_F.MP4",
                                              "evt_rec/REC_2023_01_01_12_01_00_R.MP4",
                                              "manual_rec/REC_2023_01_01_12_02_00_F.MP4",
                                              "parking_rec/REC_2023_01_01_13_00_00_F.MP4",
                                              "motion_rec/REC_2023_01_01_13_05_00_F.MP4",
                                              "motion_rec/REC_2023_01_01_13_05_00_R.MP4"}
                               << ""
                               << QStringList{"REC_2023_01_01_12_00_00_F.MP4 NOR",
                                              "REC_2023_01_01_12_01_00_F.MP4 EVT",
                                              "REC_2023_01_01_12_02_00_F.MP4 EMG",
                                              "REC_2023_01_01_13_00_00_F.MP4 NOR",
                                              "REC_2023_01_01_13_05_00_F.MP4 NOR"};
    QTest::newRow("chapters: the first one")
        << QStringList{"DCIM/100GOPRO/GH011234.MP4", "DCIM/100GOPRO/GH021234.MP4",
                       "DCIM/100GOPRO/GOPR0042.MP4", "DCIM/100GOPRO/GP010042.MP4"}
        << "" << QStringList{"GH011234.MP4 NOR", "GOPR0042.MP4 NOR"};
    QTest::newRow("the recorder's names beside another make's")
        << QStringList{"DCIM/rec_141023_100000_1.mp4", "DCIM/rec_141023_100000_2.mp4",
                       "DCIM/2023_0101_120000_001F.MP4", "DCIM/2023_0101_120000_002R.MP4"}
        << "" << QStringList{"2023_0101_120000_001F.MP4 NOR", "rec_141023_100000_1.mp4 NOR"};
    QTest::newRow("the recorder's name in another make's folder")
        << QStringList{"evt_rec/evt_141023_100000_1.mp4", "Record/emg_141023_110000_1.mp4"} << ""
        << QStringList{"emg_141023_110000_1.mp4 EMG", "evt_141023_100000_1.mp4 EVT"};
    // Outside the make's folders a name holding "rec" is listed by the recorder's rules, as
    // it always was.
    QTest::newRow("half a name or the wrong folder")
        << QStringList{"Record/20230101_120000_N.mp4", "Movie/20230101_120000_NF.mp4",
                       "other/REC_2023_01_01_12_00_00_R.MP4", "TeslaCam/2023-01-01_12-00-00-front.mp4",
                       "DCIM/2023_1399_120000_001F.MP4"}
        << "" << QStringList{"REC_2023_01_01_12_00_00_R.MP4 NOR"};
}

void TestFolderScanner::scanListsAnotherMakesMainViews() {
    QFETCH(QStringList, files);
    QFETCH(QString, chosen);
    QFETCH(QStringList, listed);

    QTemporaryDir root;
    for (const QString& file : files)
        writeFile(root.path() + '/' + file, 10);
    // An empty file is no recording, whatever its make.
    writeFile(root.path() + "/Record/20230102_120000_NF.mp4", 0);

    const QString folder = chosen.isEmpty() ? root.path() : root.path() + '/' + chosen;
    QStringList found;
    for (const auto& record : FolderScanner::scan(folder)) {
        found << record.name + ' ' + RecordingName::listKindText(record.kind);
        QVERIFY2(QFile::exists(QDir(record.path).filePath(record.name)), qPrintable(record.name));
    }
    found.sort();
    QCOMPARE(found, listed);
}

void TestFolderScanner::otherMakesNamesGiveTheirKindAndTime_data() {
    QTest::addColumn<QString>("path"); // relative to a card
    QTest::addColumn<int>("evttype");
    QTest::addColumn<QDateTime>("start"); // invalid: the recorder's rules decide

    const QDateTime noon(QDate(2023, 1, 1), QTime(12, 0, 0));
    QTest::newRow("novatek normal") << "DCIM/Movie/2023_0101_120000_001F.MP4" << 0 << noon;
    QTest::newRow("novatek event") << "DCIM/Movie/RO/2023_0101_120000_001F.MP4" << 1 << noon;
    QTest::newRow("novatek parking") << "DCIM/Movie/Parking/2023_0101_120000_001F.MP4" << 0 << noon;
    QTest::newRow("blackvue manual") << "Record/20230101_120000_MF.mp4" << 3 << noon;
    QTest::newRow("blackvue impact while parked") << "Record/20230101_120000_IF.mp4" << 1 << noon;
    QTest::newRow("thinkware event") << "evt_rec/REC_2023_01_01_12_00_00_F.MP4" << 1 << noon;
    QTest::newRow("tesla sentry") << "TeslaCam/SentryClips/x/2023-01-01_12-00-00-front.mp4" << 1 << noon;
    QTest::newRow("the recorder's own") << "Record/evt_141023_100100_1.mp4" << 1 << QDateTime();
    QTest::newRow("no make's") << "Record/clip.mp4" << 9 << QDateTime();
}

// A copied card's files all carry the day of the copy: another make's row shows the start
// its name writes, in local time like the recorder's rows.
void TestFolderScanner::otherMakesRowsShowTheTimeInTheirNames() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Movie"))));
    const QDateTime copied(QDate(2025, 6, 1), QTime(8, 0, 0));
    writeFile(root.filePath(QStringLiteral("Movie/2023_0501_120000_001F.MP4")), 100, copied);
    const FolderList records = FolderScanner::scan(root.path());
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].time, QDateTime(QDate(2023, 5, 1), QTime(12, 0, 0)));
    QCOMPARE(records[0].time.timeSpec(), Qt::LocalTime);
}

void TestFolderScanner::otherMakesNamesGiveTheirKindAndTime() {
    QFETCH(QString, path);
    QFETCH(int, evttype);
    QFETCH(QDateTime, start);

    const QString folder = QStringLiteral("/media/card/") + QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
    const std::optional<CardFile> other = FolderScanner::otherMakeFile(folder, name);
    QCOMPARE(other.has_value(), start.isValid());
    const int stored = int(other ? FolderScanner::eventTypeOf(other->kind) : RecordingName::eventType(name));
    QCOMPARE(stored, evttype);
    const QDateTime file_time(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QDateTime expected = start.isValid() ? start : LibraryDate::recordingTime(name, file_time);
    QCOMPARE(LibraryDate::recordingTime(other, name, file_time), expected);
}

QTEST_GUILESS_MAIN(TestFolderScanner)
#include "tst_folder_scanner.moc"
