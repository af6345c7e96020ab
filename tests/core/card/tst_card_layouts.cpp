// The layout rules of each camera make through the card scan: which files are recordings,
// of what kind and view, how they join, and that every other file is listed with a reason.

#include "core/card/CardRecording.h"
#include "core/card/CardScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace trevano;

namespace {

// Creates each relative path as an empty file: the scan reads names and folders only.
bool makeCard(const QString& root, const QStringList& relative_paths) {
    // Each path's folders are made before the file is opened for writing, which creates it empty;
    // the first failure returns false and leaves what was made so far. Tests call this again on a
    // card to add files to it.
    for (const QString& relative : relative_paths) {
        const QString path = root + QLatin1Char('/') + relative;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// The folder is made first, then the file opened; true only when every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

struct Card {
    std::vector<CardRecording> recordings;
    std::vector<CardSkippedFile> skipped;
};

// The scan's files are grouped into recordings before side files are attached, since attach needs
// the recordings; each side file attach hands back, belonging to none of them, is listed as
// skipped with kOrphanSideFile.
Card scanCard(const QString& root, const CardScanner& scanner = CardScanner()) {
    CardScanResult scan = scanner.scan(root);
    Card card;
    card.recordings = CardRecording::group(std::move(scan.files));
    card.skipped = std::move(scan.skipped);
    for (CardSideFile& side : CardRecording::attach(card.recordings, std::move(scan.side_files)))
        card.skipped.push_back({side.relative_path, CardScanner::kOrphanSideFile});
    return card;
}

// "2023-01-01T12:00:00 novatek event front,rear" per recording, in the scan's order.
QStringList summary(const std::vector<CardRecording>& recordings) {
    // A recording without a start time gives an empty time, so its line begins with a space, as
    // the rows " trevano event front" and " gopro normal part1" expect.
    QStringList lines;
    for (const CardRecording& recording : recordings) {
        QStringList roles;
        for (const CardView& view : recording.views)
            roles << CardFile::roleName(view.role, view.part_number);
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(recording.start_time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                          recording.layout, CardFile::kindName(recording.kind), roles.join(QLatin1Char(',')));
    }
    return lines;
}

// Paths are sorted so the comparison does not depend on the order the scan lists them in.
QStringList skippedPaths(const std::vector<CardSkippedFile>& skipped) {
    QStringList paths;
    for (const CardSkippedFile& skip : skipped)
        paths << skip.relative_path;
    paths.sort();
    return paths;
}

// Gives the first matching entry's reason, or an empty string when the path was not skipped.
QString reasonOf(const Card& card, const QString& relative_path) {
    for (const CardSkippedFile& skip : card.skipped)
        if (skip.relative_path == relative_path)
            return skip.reason;
    return {};
}

// The pointer is into card.recordings and holds only while card lives unchanged; null when no view
// has that path.
const CardRecording* recordingWith(const Card& card, const QString& relative_path) {
    for (const CardRecording& recording : card.recordings)
        for (const CardView& view : recording.views)
            if (view.relative_path == relative_path)
                return &recording;
    return nullptr;
}

} // namespace

class TestCardLayouts : public QObject {
    Q_OBJECT

private slots:
    void layouts_data();
    void layouts();
    void sideFilesGoWithTheirRecording();
    void eventDescription_data();
    void eventDescription();
    void pipesAndLinkLoopsDoNotHoldTheScan();
    void deepFoldersAreListedNotRead();
    void missingFolderIsAnError();
    void namesOfAnyBytesAreListed();
    void standardRulesInOrder();
};

void TestCardLayouts::layouts_data() {
    // The card's files, the summary line of each recording and the paths that must be skipped, all
    // with the reason kUnknownName.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("skipped");

    // Two files of one time and kind join as front and rear. The ini file, made third, comes first
    // as the earliest; evt gives an event, emg a manual recording, and day 99 leaves a recording
    // with no time rather than a skipped file.
    QTest::newRow("recorder") << QStringList{"rec_230101_120000_1.mp4", "rec_230101_120000_2.mp4",
                                             "ini_230101_115900_1.mp4", "evt_230101_120100_1.mp4",
                                             "emg_230101_120200_1.mp4", "evt_230199_120300_1.mp4"}
                              << QStringList{"2023-01-01T11:59:00 trevano normal front",
                                             "2023-01-01T12:00:00 trevano normal front,rear",
                                             "2023-01-01T12:01:00 trevano event front",
                                             "2023-01-01T12:02:00 trevano manual front",
                                             // No time in it: listed as the file list lists it.
                                             " trevano event front"}
                              << QStringList{};

    QTest::newRow("novatek")
        << QStringList{"DCIM/Movie/2023_0101_120000_001F.MP4",   "DCIM/Movie/2023_0101_120000_002R.MP4",
                       "DCIM/Movie/2023_0101_120100_003F.MP4",   "DCIM/Movie/2023_0101_120100_004R.MP4",
                       "DCIM/Movie/2023_0101_120100_005I.MP4",   "DCIM/Movie/RO/2023_0101_120130_006F.MP4",
                       "DCIM/EMR/2023_0101_120140_007F.MP4",     "DCIM/Event/2023_0101_120150_008R.MP4",
                       "DCIM/Parking/2023_0101_220000_009F.MP4", "Normal/2023_0101_130000_010.MP4",
                       "Normal/2023_0101_130100_011A.MP4",       "Normal/2023_0101_130100_012B.MP4",
                       "DCIM/Movie/2023_0101_120000_001X.MP4",   "DCIM/Movie/2023_0101_1200_001F.MP4",
                       "DCIM/Movie/2023_1301_120000_001F.MP4"}
        << QStringList{"2023-01-01T12:00:00 novatek normal front,rear",
                       "2023-01-01T12:01:00 novatek normal front,rear,interior",
                       "2023-01-01T12:01:30 novatek event front",
                       "2023-01-01T12:01:40 novatek event front",
                       "2023-01-01T12:01:50 novatek event rear",
                       "2023-01-01T13:00:00 novatek normal front",
                       "2023-01-01T13:01:00 novatek normal front,rear",
                       "2023-01-01T22:00:00 novatek parking front"}
        << QStringList{"DCIM/Movie/2023_0101_120000_001X.MP4", "DCIM/Movie/2023_0101_1200_001F.MP4",
                       "DCIM/Movie/2023_1301_120000_001F.MP4"};

    // In NF and the like the first letter gives the kind (N normal, E and B event, M manual, P
    // parking) and the second the view. Kind Z and view Q are skipped, and so is a good name under
    // BlackVue/Other, outside Record.
    QTest::newRow("blackvue")
        << QStringList{"BlackVue/Record/20230101_120000_NF.mp4", "BlackVue/Record/20230101_120000_NR.mp4",
                       "BlackVue/Record/20230101_120000_NI.mp4", "BlackVue/Record/20230101_120100_EF.mp4",
                       "BlackVue/Record/20230101_120200_BF.mp4", "BlackVue/Record/20230101_120300_MF.mp4",
                       "BlackVue/Record/20230101_220000_PF.mp4", "BlackVue/Record/20230101_220000_PR.mp4",
                       "BlackVue/Record/20230101_120000_ZF.mp4", "BlackVue/Record/20230101_120000_NQ.mp4",
                       "BlackVue/Other/20230101_120000_NF.mp4"}
        << QStringList{"2023-01-01T12:00:00 blackvue normal front,rear,interior",
                       "2023-01-01T12:01:00 blackvue event front", "2023-01-01T12:02:00 blackvue event front",
                       "2023-01-01T12:03:00 blackvue manual front",
                       "2023-01-01T22:00:00 blackvue parking front,rear"}
        << QStringList{"BlackVue/Other/20230101_120000_NF.mp4", "BlackVue/Record/20230101_120000_NQ.mp4",
                       "BlackVue/Record/20230101_120000_ZF.mp4"};

    // NO is normal, EV event and PA parking; B, and R under Normal/Back, give the rear, and no
    // letter the front. A four-digit time, the NX prefix and the Videos folder are skipped.
    QTest::newRow("70mai")
        << QStringList{"Normal/NO20230101-120000-000001F.MP4", "Normal/NO20230101-120000-000001B.MP4",
                       "Normal/NO20230101-120100-000002F.MP4", "Normal/Back/NO20230101-120100-000002R.MP4",
                       "Event/EV20230101-120130-000003F.MP4",  "Parking/PA20230101-220000-000004.MP4",
                       "Normal/NO20230101-1200-000005F.MP4",   "Normal/NX20230101-120000-000001F.MP4",
                       "Videos/NO20230101-120000-000001F.MP4"}
        << QStringList{"2023-01-01T12:00:00 70mai normal front,rear",
                       "2023-01-01T12:01:00 70mai normal front,rear", "2023-01-01T12:01:30 70mai event front",
                       "2023-01-01T22:00:00 70mai parking front"}
        << QStringList{"Normal/NO20230101-1200-000005F.MP4", "Normal/NX20230101-120000-000001F.MP4",
                       "Videos/NO20230101-120000-000001F.MP4"};

    // The folder gives the kind: cont_rec normal, evt_rec event, parking_rec and motion_rec
    // parking, manual_rec manual. The interior file one second after 12:00:00 still joins that
    // recording.
    QTest::newRow("thinkware") << QStringList{"cont_rec/REC_2023_01_01_12_00_00_F.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_00_R.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_01_I.MP4",
                                              "evt_rec/REC_2023_01_01_12_00_30_F.MP4",
                                              "evt_rec/REC_2023_01_01_12_00_30_R.MP4",
                                              "parking_rec/REC_2023_01_01_22_00_00_F.MP4",
                                              "motion_rec/REC_2023_01_01_22_10_00_F.MP4",
                                              "manual_rec/REC_2023_01_01_12_05_00_F.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_00_X.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_F.MP4",
                                              "other_rec/REC_2023_01_01_12_00_00_F.MP4"}
                               << QStringList{"2023-01-01T12:00:00 thinkware normal front,rear,interior",
                                              "2023-01-01T12:00:30 thinkware event front,rear",
                                              "2023-01-01T12:05:00 thinkware manual front",
                                              "2023-01-01T22:00:00 thinkware parking front",
                                              "2023-01-01T22:10:00 thinkware parking front",
                                              // Names no camera writes, with the recorder's
                                              // kind word "rec": the recorder's, without a
                                              // time, as the viewer's file list takes them.
                                              " trevano normal front", " trevano normal front",
                                              " trevano normal front"}
                               << QStringList{};

    // RecentClips is normal; SavedClips and SentryClips are events, their start taken from the
    // file's name, 12:09, not the folder's 12-10-00. The right repeater a second later joins
    // 12:00:00, and the pillars keep their names. roof, no view at all and TeslaCam/Other are
    // skipped.
    QTest::newRow("tesla")
        << QStringList{"TeslaCam/RecentClips/2023-01-01_12-00-00-front.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-00-00-back.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-00-00-left_repeater.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-00-01-right_repeater.mp4",
                       "TeslaCam/SavedClips/2023-01-01_12-10-00/2023-01-01_12-09-00-front.mp4",
                       "TeslaCam/SavedClips/2023-01-01_12-10-00/2023-01-01_12-09-00-back.mp4",
                       "TeslaCam/SentryClips/2023-01-01_22-00-00/2023-01-01_21-59-00-left_pillar.mp4",
                       "TeslaCam/SentryClips/2023-01-01_22-00-00/2023-01-01_21-59-00-right_pillar.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-01-00-roof.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-01-00.mp4",
                       "TeslaCam/Other/2023-01-01_12-00-00-front.mp4"}
        << QStringList{"2023-01-01T12:00:00 tesla normal front,rear,left,right",
                       "2023-01-01T12:09:00 tesla event front,rear",
                       "2023-01-01T21:59:00 tesla event left_pillar,right_pillar"}
        << QStringList{"TeslaCam/Other/2023-01-01_12-00-00-front.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-01-00-roof.mp4",
                       "TeslaCam/RecentClips/2023-01-01_12-01-00.mp4"};

    // GH01 to GH03 of 1234 are three chapters of one recording; GX011235 is one chapter alone, and
    // GOPR0007 with GP010007 make a recording of two. None has a time. Letters for the chapter or
    // a number one digit short are skipped.
    QTest::newRow("gopro") << QStringList{"DCIM/100GOPRO/GH011234.MP4", "DCIM/100GOPRO/GH021234.MP4",
                                          "DCIM/100GOPRO/GH031234.MP4", "DCIM/100GOPRO/GX011235.MP4",
                                          "DCIM/100GOPRO/GOPR0007.MP4", "DCIM/100GOPRO/GP010007.MP4",
                                          "DCIM/100GOPRO/GHAA0001.MP4", "DCIM/100GOPRO/GH01123.MP4"}
                           << QStringList{" gopro normal part1,part2,part3", " gopro normal part1,part2",
                                          " gopro normal part1"}
                           << QStringList{"DCIM/100GOPRO/GH01123.MP4", "DCIM/100GOPRO/GHAA0001.MP4"};

    // A folder with non-ASCII letters and a space is read. Skipped: a name with a tab before the
    // time, a name with a line feed, one beginning with a direction-override character, one
    // beginning with a space, and the .part suffix.
    QTest::newRow("odd characters") << QStringList{"Mövie 日本/2023_0101_120000_001F.MP4",
                                                   "Movie/tab\there_2023_0101_120000_001F.MP4",
                                                   "Movie/line\nfeed.MP4",
                                                   "Movie/\u202Egnp.4pm",
                                                   "Movie/ 2023_0101_120000_001F.MP4",
                                                   "Movie/2023_0101_120000_001F.MP4.part"}
                                    << QStringList{"2023-01-01T12:00:00 novatek normal front"}
                                    << QStringList{"Movie/ 2023_0101_120000_001F.MP4",
                                                   "Movie/2023_0101_120000_001F.MP4.part",
                                                   "Movie/line\nfeed.MP4",
                                                   "Movie/tab\there_2023_0101_120000_001F.MP4",
                                                   "Movie/\u202Egnp.4pm"};
}

void TestCardLayouts::layouts() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, skipped);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeCard(dir.path(), files));
    const Card card = scanCard(dir.path());
    QCOMPARE(summary(card.recordings), expected);
    // skippedPaths sorts its paths, so the expected list is sorted the same way first.
    skipped.sort();
    QCOMPARE(skippedPaths(card.skipped), skipped);
    for (const CardSkippedFile& skip : card.skipped)
        QCOMPARE(skip.reason, CardScanner::kUnknownName);
}

void TestCardLayouts::sideFilesGoWithTheirRecording() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The .gps and .3gf of 12:00:00 N belong to that minute's recording, and the .THM and the GL
    // .LRV of chapter 1234 to the GoPro one; the 13:00:00 .gps, chapter 9999's .LRV and the .nmea
    // belong to none.
    QVERIFY(makeCard(dir.path(), {"Record/20230101_120000_NF.mp4", "Record/20230101_120000_NR.mp4",
                                  "Record/20230101_120000_N.gps", "Record/20230101_120000_N.3gf",
                                  "Record/20230101_130000_N.gps", "DCIM/100GOPRO/GH011234.MP4",
                                  "DCIM/100GOPRO/GH011234.THM", "DCIM/100GOPRO/GL011234.LRV",
                                  "DCIM/100GOPRO/GL019999.LRV", "notes/track.nmea"}));
    const Card card = scanCard(dir.path());
    const CardRecording* minute = recordingWith(card, QStringLiteral("Record/20230101_120000_NF.mp4"));
    QVERIFY(minute);
    QStringList sides = minute->side_files;
    sides.sort();
    QCOMPARE(sides, (QStringList{"Record/20230101_120000_N.3gf", "Record/20230101_120000_N.gps"}));
    const CardRecording* chapters = recordingWith(card, QStringLiteral("DCIM/100GOPRO/GH011234.MP4"));
    QVERIFY(chapters);
    sides = chapters->side_files;
    sides.sort();
    QCOMPARE(sides, (QStringList{"DCIM/100GOPRO/GH011234.THM", "DCIM/100GOPRO/GL011234.LRV"}));
    QCOMPARE(skippedPaths(card.skipped),
             (QStringList{"DCIM/100GOPRO/GL019999.LRV", "Record/20230101_130000_N.gps", "notes/track.nmea"}));
    // Every skipped file in this card is a side file left without a recording.
    for (const CardSkippedFile& skip : card.skipped)
        QCOMPARE(skip.reason, CardScanner::kOrphanSideFile);
}

void TestCardLayouts::eventDescription_data() {
    // The event.json's bytes, then the reason, city, whether a full place is read and its
    // latitude.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("city");
    QTest::addColumn<bool>("has_place");
    QTest::addColumn<double>("latitude");

    // Coordinates written as strings are read as numbers, "46.0037" as 46.0037.
    QTest::newRow("as the car writes it")
        << QByteArray(R"({"timestamp":"2023-01-01T12:09:58","city":"Lugano","est_lat":"46.0037",)"
                      R"("est_lon":"8.9511","reason":"user_interaction_dashcam_icon_tapped","camera":"0"})")
        << "user_interaction_dashcam_icon_tapped"
        << "Lugano" << true << 46.0037;
    // Plain numbers are read too, the whole number 9 among them; a missing city reads as empty.
    QTest::newRow("numbers for the place") << QByteArray(R"({"reason":"sentry_aware_object_detection",)"
                                                         R"("est_lat":46.5,"est_lon":9})")
                                           << "sentry_aware_object_detection"
                                           << "" << true << 46.5;
    // A latitude of 146.5 is off the globe, so neither coordinate is kept, while reason and city
    // still are.
    QTest::newRow("place off the globe")
        << QByteArray(R"({"reason":"x","city":"C","est_lat":"146.5","est_lon":"9"})") << "x"
        << "C" << false << 0.0;
    // A latitude without a longitude gives neither.
    QTest::newRow("half a place") << QByteArray(R"({"est_lat":"46.5"})") << ""
                                  << "" << false << 0.0;
    // nan and inf are not taken as coordinates, and a city that is an array reads as empty.
    QTest::newRow("not a number") << QByteArray(R"({"est_lat":"nan","est_lon":"inf","city":["a"]})") << ""
                                  << "" << false << 0.0;
    // A JSON array is not an object, so no event description is made at all.
    QTest::newRow("not an object") << QByteArray("[1,2,3]") << ""
                                   << "" << false << 0.0;
    QTest::newRow("not json") << QByteArray("\xff\xfe{garbage") << ""
                              << "" << false << 0.0;
    QTest::newRow("empty") << QByteArray() << ""
                           << "" << false << 0.0;
}

void TestCardLayouts::eventDescription() {
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QFETCH(QString, city);
    QFETCH(bool, has_place);
    QFETCH(double, latitude);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder holds a 12:08 front and a 12:09 front with its back: two recordings beside one
    // event.json.
    const QString event_folder = QStringLiteral("TeslaCam/SavedClips/2023-01-01_12-10-00/");
    QVERIFY(makeCard(dir.path(), {event_folder + "2023-01-01_12-08-00-front.mp4",
                                  event_folder + "2023-01-01_12-09-00-front.mp4",
                                  event_folder + "2023-01-01_12-09-00-back.mp4"}));
    QVERIFY(writeFile(dir.filePath(event_folder + "event.json"), json));
    const Card card = scanCard(dir.path());
    QCOMPARE(card.recordings.size(), std::size_t(2));
    QVERIFY(card.skipped.empty()); // the description belongs to the folder's recordings, read or not
    // The description is attached as a side file to the first recording only.
    QCOMPARE(card.recordings.front().side_files, QStringList{event_folder + "event.json"});
    // Each recording of the folder is an event and carries the description, not only the one the
    // file is attached to.
    for (const CardRecording& recording : card.recordings) {
        QCOMPARE(recording.kind, RecordingKind::Event);
        // Only bytes starting with '{' are objects among the rows, so these are the rows with a
        // description, even one whose fields are all empty.
        const bool is_object = json.startsWith('{');
        QCOMPARE(recording.event.has_value(), is_object);
        if (!recording.event)
            continue;
        QCOMPARE(recording.event->reason, reason);
        QCOMPARE(recording.event->city, city);
        QCOMPARE(recording.event->latitude_deg.has_value(), has_place);
        QCOMPARE(recording.event->longitude_deg.has_value(), has_place);
        if (has_place)
            QCOMPARE(*recording.event->latitude_deg, latitude);
    }
}

void TestCardLayouts::pipesAndLinkLoopsDoNotHoldTheScan() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeCard(dir.path(), {"Movie/2023_0101_120000_001F.MP4"}));
    // A pipe named like a recording: opening it would wait for a writer for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("Movie/2023_0101_120100_002F.MP4")).constData(), 0600),
             0);
    // A link to its own folder, two links to each other and a link to a real recording: each is
    // listed as a symbolic link and none is followed, so the linked recording does not appear
    // twice.
    QVERIFY(QFile::link(QStringLiteral("."), dir.filePath("Movie/loop")));
    QVERIFY(QFile::link(dir.filePath("b"), dir.filePath("a")));
    QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("b")));
    QVERIFY(QFile::link(dir.filePath("Movie/2023_0101_120000_001F.MP4"),
                        dir.filePath("Movie/2023_0101_120200_003F.MP4")));
    // The folder beside an event description may be a pipe too.
    QVERIFY(QDir().mkpath(dir.filePath("TeslaCam/SavedClips/e")));
    QVERIFY(makeCard(dir.path(), {"TeslaCam/SavedClips/e/2023-01-01_12-00-00-front.mp4"}));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("TeslaCam/SavedClips/e/event.json")).constData(), 0600),
             0);

    const Card card = scanCard(dir.path());
    // Only the real novatek file and the Tesla front are recordings; the pipe named like one is
    // not.
    QCOMPARE(summary(card.recordings), (QStringList{"2023-01-01T12:00:00 novatek normal front",
                                                    "2023-01-01T12:00:00 tesla event front"}));
    QCOMPARE(reasonOf(card, "Movie/2023_0101_120100_002F.MP4"), CardScanner::kNotRegular);
    QCOMPARE(reasonOf(card, "TeslaCam/SavedClips/e/event.json"), CardScanner::kNotRegular);
    QCOMPARE(reasonOf(card, "Movie/loop"), CardScanner::kSymbolicLink);
    QCOMPARE(reasonOf(card, "a"), CardScanner::kSymbolicLink);
    QCOMPARE(reasonOf(card, "b"), CardScanner::kSymbolicLink);
    QCOMPARE(reasonOf(card, "Movie/2023_0101_120200_003F.MP4"), CardScanner::kSymbolicLink);
    // The card has six skipped entries in all: exactly the two pipes and four links above.
    QCOMPARE(card.skipped.size(), std::size_t(6));
}

void TestCardLayouts::deepFoldersAreListedNotRead() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeCard(dir.path(), {"1/2/3/2023_0101_120000_001F.MP4", "1/2/3/4/2023_0101_120100_002F.MP4",
                                  "1/2/3/4/5/2023_0101_120200_003F.MP4"}));
    // With a depth of 4 the files in 1/2/3 and 1/2/3/4 are read; folder 5 is listed as skipped
    // with its reason, and the file in it is not listed on its own.
    const Card card = scanCard(dir.path(), CardScanner(CardLayoutRegistry::standard(), 4));
    QCOMPARE(summary(card.recordings), (QStringList{"2023-01-01T12:00:00 novatek normal front",
                                                    "2023-01-01T12:01:00 novatek normal front"}));
    QCOMPARE(skippedPaths(card.skipped), QStringList{"1/2/3/4/5"});
    QVERIFY(reasonOf(card, "1/2/3/4/5").contains(QLatin1String("deeper than 4")));
    // The standard depth reads a camera's deepest layout and a copy a few folders down.
    QVERIFY(makeCard(dir.path(), {"a/b/c/d/e/f/g/h/2023_0101_130000_001F.MP4",
                                  "a/b/c/d/e/f/g/h/i/2023_0101_130100_001F.MP4"}));
    // With the standard depth the folder h, eight folders down, is read and i, the ninth, is
    // skipped; the earlier 1/2/3/4/5 is now read and not skipped.
    const Card standard = scanCard(dir.path());
    QVERIFY(recordingWith(standard, "a/b/c/d/e/f/g/h/2023_0101_130000_001F.MP4"));
    QVERIFY(!recordingWith(standard, "a/b/c/d/e/f/g/h/i/2023_0101_130100_001F.MP4"));
    QCOMPARE(skippedPaths(standard.skipped), QStringList{"a/b/c/d/e/f/g/h/i"});
}

void TestCardLayouts::missingFolderIsAnError() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A path that does not exist and a path to a plain file are both errors; the card's own folder
    // is not.
    QVERIFY(!CardScanner().scan(dir.filePath("absent")).error.isEmpty());
    QVERIFY(makeCard(dir.path(), {"plain.txt"}));
    QVERIFY(!CardScanner().scan(dir.filePath("plain.txt")).error.isEmpty());
    QVERIFY(CardScanner().scan(dir.path()).error.isEmpty());
    if (::geteuid() == 0)
        return; // the superuser reads a folder of any mode
    QVERIFY(makeCard(dir.path(), {"closed/2023_0101_120000_001F.MP4"}));
    // With no permissions the folder is listed with kUnreadableFolder when its parent is scanned,
    // and scanning it directly is an error.
    QVERIFY(QFile::setPermissions(dir.filePath("closed"), QFileDevice::Permissions{}));
    const Card card = scanCard(dir.path());
    QCOMPARE(reasonOf(card, "closed"), CardScanner::kUnreadableFolder);
    QVERIFY(!CardScanner().scan(dir.filePath("closed")).error.isEmpty());
    // Permissions are given back so the temporary folder can be removed.
    QFile::setPermissions(dir.filePath("closed"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestCardLayouts::namesOfAnyBytesAreListed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeCard(dir.path(), {"Movie/2023_0101_120000_001F.MP4"}));
    // These names are built as raw bytes and created with open and mkdir, as a QString cannot hold
    // bytes that are not UTF-8.
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    // Names that are not UTF-8: a recording's name with a stray byte, and a folder.
    for (const QByteArray& name :
         {QByteArray("Movie/2023_0101_120100_002F\xff.MP4"), QByteArray("Movie/\xfe\xff")}) {
        const int descriptor = ::open((root + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);
    }
    QCOMPARE(::mkdir((root + "RO\xff").constData(), 0700), 0);
    const int inside =
        ::open((root + "RO\xff/2023_0101_120200_003F.MP4").constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(inside >= 0);
    ::close(inside);

    const Card card = scanCard(dir.path());
    // Only the recording with a well-formed name is read.
    QCOMPARE(summary(card.recordings), QStringList{"2023-01-01T12:00:00 novatek normal front"});
    // Three entries: the two files and the folder; the recording inside the folder is not listed
    // on its own.
    QCOMPARE(card.skipped.size(), std::size_t(3));
    for (const CardSkippedFile& skip : card.skipped)
        QCOMPARE(skip.reason, CardScanner::kUndecodableName);
}

void TestCardLayouts::standardRulesInOrder() {
    // The standard registry lists its seven rules in this order, trevano first.
    QCOMPARE(CardLayoutRegistry::standard().names(),
             (QStringList{"trevano", "novatek", "blackvue", "70mai", "thinkware", "tesla", "gopro"}));
}

QTEST_GUILESS_MAIN(TestCardLayouts)
#include "tst_card_layouts.moc"
