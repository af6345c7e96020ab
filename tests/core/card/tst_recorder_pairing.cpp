// The recorder's names as the viewer and the command line take them: the file list lists
// the same recordings that `trevano-cli scan` lists, and plays each front file with the
// rear file the scan joins with it, whatever the name holds (a longer stem, markup, a line
// feed inside it or at its end).

#include "core/card/CardFolderIndex.h"
#include "core/card/CardTripScanner.h"
#include "core/library/FolderScanner.h"
#include "core/library/RecordingName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace trevano;

namespace {

// Each name as a small file: the viewer's list leaves out empty files.
bool makeFiles(const QString& folder, const QStringList& names) {
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("recording") != 9)
            return false;
    }
    return true;
}

// Front file name -> rear file name (empty: none), as the command line's scan groups them.
std::map<QString, QString> scanPairs(const QString& folder) {
    std::map<QString, QString> pairs;
    const CardRecordingList card = CardTripScanner().scan(folder, CardTripOptions{});
    for (const CardRecording& recording : card.recordings) {
        QString front, rear;
        for (const CardView& view : recording.views) {
            const QString name = view.relative_path.section(QLatin1Char('/'), -1);
            if (view.role == ViewRole::Front)
                front = name;
            else if (view.role == ViewRole::Rear)
                rear = name;
        }
        if (!front.isEmpty())
            pairs[front] = rear;
    }
    return pairs;
}

// The same as the viewer sees it: the rows of its file list and the rear file each row's
// recording plays with (the opener's partner lookup).
std::map<QString, QString> viewerPairs(const QString& folder) {
    std::map<QString, QString> pairs;
    for (const RecordingFileRecord& record : FolderScanner::scan(folder)) {
        const QString rear = CardFolderIndex::partnerView(record.path, record.name, ViewRole::Rear);
        pairs[record.name] = rear.section(QLatin1Char('/'), -1);
    }
    return pairs;
}

} // namespace

class TestRecorderPairing : public QObject {
    Q_OBJECT
private slots:
    void viewerAndScanPairAlike_data() {
        QTest::addColumn<QStringList>("files");
        // "front|rear" per recording, or "front|" for a front file played alone.
        QTest::addColumn<QStringList>("pairs");
        const QChar lf('\n');
        QTest::newRow("the recorder's names")
            << QStringList{"rec_141023_081204_1.mp4", "rec_141023_081204_2.mp4", "evt_141023_105124_1.mp4"}
            << QStringList{"evt_141023_105124_1.mp4|", "rec_141023_081204_1.mp4|rec_141023_081204_2.mp4"};
        QTest::newRow("a longer stem with markup")
            << QStringList{"rec_<b>x<i>_141023_081204_1.mp4", "rec_<b>x<i>_141023_081204_2.mp4"}
            << QStringList{"rec_<b>x<i>_141023_081204_1.mp4|rec_<b>x<i>_141023_081204_2.mp4"};
        QTest::newRow("characters before the kind")
            << QStringList{"<b>emg_141023_081559_1.mp4", "<b>emg_141023_081559_2.mp4",
                           "xxemg_141023_090000_1.mp4", "xxemg_141023_090000_2.mp4"}
            << QStringList{"<b>emg_141023_081559_1.mp4|<b>emg_141023_081559_2.mp4",
                           "xxemg_141023_090000_1.mp4|xxemg_141023_090000_2.mp4"};
        QTest::newRow("characters after the stem")
            << QStringList{"evt_141023_123519_1_copy.mp4", "evt_141023_123519_2.mp4"}
            << QStringList{"evt_141023_123519_1_copy.mp4|evt_141023_123519_2.mp4"};
        QTest::newRow("a copy beside the front keeps the rear with the front")
            << QStringList{"evt_141023_123519_1.mp4", "evt_141023_123519_1_copy.mp4",
                           "evt_141023_123519_2.mp4"}
            << QStringList{"evt_141023_123519_1.mp4|evt_141023_123519_2.mp4",
                           "evt_141023_123519_1_copy.mp4|"};
        QTest::newRow("two stamps of one second are two recordings")
            << QStringList{"rec_a_141023_081204_1.mp4", "rec_b_141023_081204_2.mp4"}
            << QStringList{"rec_a_141023_081204_1.mp4|"};
        QTest::newRow("upper-case names") << QStringList{"REC_141023_123519_1.MP4", "REC_141023_123519_2.MP4"}
                                          << QStringList{"REC_141023_123519_1.MP4|REC_141023_123519_2.MP4"};
        QTest::newRow("a line feed at the end")
            << QStringList{"rec_141023_090000_1.mp4" + QString(lf), "rec_141023_090000_2.mp4" + QString(lf)}
            << QStringList{"rec_141023_090000_1.mp4\n|rec_141023_090000_2.mp4\n"};
        QTest::newRow("a line feed inside")
            << QStringList{"rec_141023_100000" + QString(lf) + "_1.mp4",
                           "rec_141023_100000" + QString(lf) + "_2.mp4"}
            << QStringList{"rec_141023_100000\n_1.mp4|rec_141023_100000\n_2.mp4"};
        QTest::newRow("a line feed inside the time")
            << QStringList{"rec_141023_10" + QString(lf) + "0000_1.mp4",
                           "rec_141023_10" + QString(lf) + "0000_2.mp4"}
            << QStringList{"rec_141023_10\n0000_1.mp4|rec_141023_10\n0000_2.mp4"};
        QTest::newRow("no time in the name")
            << QStringList{"rec_front_1.mp4", "rec_front_2.mp4", "ini_loose.mp4"}
            << QStringList{"ini_loose.mp4|", "rec_front_1.mp4|rec_front_2.mp4"};
        QTest::newRow("no time and no mark") << QStringList{"rec_front_camera.mp4", "rec_front_camera_2.mp4"}
                                             << QStringList{"rec_front_camera.mp4|"};
        QTest::newRow("a rear file alone is no row")
            << QStringList{"rec_141023_081204_2.mp4", "notes.mp4", "rec_141023_081204.txt"} << QStringList{};
    }
    void viewerAndScanPairAlike() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, pairs);
        QTemporaryDir card;
        QVERIFY(makeFiles(card.path(), files));
        std::map<QString, QString> expected;
        for (const QString& pair : pairs)
            expected[pair.section(QLatin1Char('|'), 0, 0)] = pair.section(QLatin1Char('|'), 1);
        const std::map<QString, QString> viewer = viewerPairs(card.path());
        QCOMPARE(viewer, expected);
        // The command line lists the rows' recordings, with the same rear files (and a rear
        // file without its front as a recording of its own, which the list does not show).
        std::map<QString, QString> scanned = scanPairs(card.path());
        QCOMPARE(scanned, expected);
    }

    void pairStemAndPartnerName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("rear");
        QTest::newRow("usual") << "evt_141023_123519_1.mp4"
                               << "evt_141023_123519"
                               << "evt_141023_123519_2.mp4";
        QTest::newRow("neither suffix") << "rec_141023_123519.mp4"
                                        << "rec_141023_123519"
                                        << "rec_141023_123519_2.mp4";
        QTest::newRow("longer stem") << "rec_<b>x<i>_141023_081204_1.mp4"
                                     << "rec_<b>x<i>_141023_081204"
                                     << "rec_<b>x<i>_141023_081204_2.mp4";
        QTest::newRow("upper case") << "REC_141023_123519_1.MP4"
                                    << "REC_141023_123519"
                                    << "REC_141023_123519_2.MP4";
        QTest::newRow("line feed at the end") << "rec_141023_090000_1.mp4\n"
                                              << "rec_141023_090000"
                                              << "rec_141023_090000_2.mp4\n";
        QTest::newRow("no time") << "rec_front_camera_1.mp4"
                                 << "rec_front_camera"
                                 << "rec_front_camera_2.mp4";
        QTest::newRow("no time, no mark: 17 characters") << "rec_front_camera.mp4"
                                                         << "rec_front_camera."
                                                         << "rec_front_camera._2.mp4";
    }
    void pairStemAndPartnerName() {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(QString, rear);
        QCOMPARE(RecordingName::pairStem(name), stem);
        QCOMPARE(RecordingName::rearPartnerName(name), rear);
        QCOMPARE(RecordingName::pairStem(rear), stem);
    }
};

QTEST_GUILESS_MAIN(TestRecorderPairing)
#include "tst_recorder_pairing.moc"
