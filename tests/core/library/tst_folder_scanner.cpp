#include "core/library/FolderScanner.h"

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

QTEST_GUILESS_MAIN(TestFolderScanner)
#include "tst_folder_scanner.moc"
