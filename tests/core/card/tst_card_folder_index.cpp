// What plays with a file the user opened: the recording its camera's views make in its
// folder, and the trip that recording belongs to as one timeline.

#include "RecordingFixtures.h"

#include "core/card/CardFolderIndex.h"
#include "core/card/CardTripRows.h"
#include "core/sensor/SensorTrackExtractor.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace trevano;

namespace {

// Every recording written here starts at kNoon plus its own start in seconds, and lasts kSeconds
// (3 s) unless told otherwise; trips and offsets below are counted from these numbers.
const QDateTime kNoon(QDate(2023, 5, 1), QTime(12, 0, 0));
constexpr int kSeconds = 3;

// Writes a small recording (front and rear) and moves its files to the names given
// ("" leaves that view out); the names are relative to folder.
bool writeAs(const QDir& folder, const QString& front_name, const QString& rear_name, int start_s,
             int duration_s = kSeconds) {
    // The recording is first written in a scratch folder inside folder, which is removed
    // afterwards, so only the renamed files stay behind for CardFolderIndex::read to find.
    const QString scratch = folder.filePath(QStringLiteral(".scratch"));
    QDir().mkpath(scratch);
    const RecordingFiles files =
        test::writeSmallRecording(scratch, QStringLiteral("rec"), kNoon.addSecs(start_s), duration_s);
    if (!files.ok())
        return false;
    // An empty name removes the written file, leaving that view out of the recording; other names
    // may hold subfolders, whose parents are made before the rename.
    const auto place = [&](const QString& from, const QString& name) {
        if (name.isEmpty())
            return QFile::remove(from);
        const QString to = folder.filePath(name);
        QDir().mkpath(QFileInfo(to).absolutePath());
        return QFile::rename(from, to);
    };
    // The && stops at the first failure, so the rear file is not placed when the front one fails;
    // the scratch folder is removed either way.
    const bool placed = place(files.front_path, front_name) && place(files.rear_path, rear_name);
    QDir(scratch).removeRecursively();
    return placed;
}

// For start 4, number 3 and view 'F' this gives 2023_0501_120004_003F.MP4: kNoon plus the start,
// the number padded to three digits, then the view letter.
QString novatek(int start_s, int number, QChar view) {
    const QDateTime at = kNoon.addSecs(start_s);
    return at.toString(QStringLiteral("yyyy_MMdd_HHmmss_")) +
           QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + view + QStringLiteral(".MP4");
}

// Only the file names are compared, so results do not depend on the temporary folder's path.
QStringList names(const std::vector<CardTripView::Part>& parts) {
    QStringList list;
    for (const CardTripView::Part& part : parts)
        list << QFileInfo(part.path).fileName();
    return list;
}

} // namespace

class TestCardFolderIndex : public QObject {
    Q_OBJECT

private slots:
    void recordingOf_findsEveryViewOfTheFilesRecording();
    void trip_playsItsRecordingsAsOneTimeline();
    void trip_leavesOutACameraMissingFromOneRecording();
    void trip_leavesOutAnOverlappingRecording();
    void chapters_playAsOneViewOfParts();
    void tripSensorData_runsOnAcrossTheParts();
    void tripRows_groupNeighbouringRowsOfOneTrip();
};

void TestCardFolderIndex::recordingOf_findsEveryViewOfTheFilesRecording() {
    QTemporaryDir card;
    const QDir tesla(card.filePath(QStringLiteral("TeslaCam/SavedClips/2023-05-01_12-00-30")));
    // Two writes of the same start fill one Tesla event folder with four views; notes.txt is a
    // file of no camera beside them.
    QVERIFY(writeAs(tesla, "2023-05-01_12-00-00-front.mp4", "2023-05-01_12-00-00-back.mp4", 0));
    QVERIFY(
        writeAs(tesla, "2023-05-01_12-00-00-left_repeater.mp4", "2023-05-01_12-00-00-right_repeater.mp4", 0));
    QFile note(tesla.filePath(QStringLiteral("notes.txt")));
    QVERIFY(note.open(QIODevice::WriteOnly));

    const CardFolderIndex index = CardFolderIndex::read(tesla.path());
    // All four files share the 12-00-00 start and so make a single recording.
    QCOMPARE(index.recordings().size(), std::size_t(1));
    const CardRecording* recording =
        index.recordingOf(QStringLiteral("2023-05-01_12-00-00-left_repeater.mp4"));
    QVERIFY(recording);
    QCOMPARE(recording->layout, QStringLiteral("tesla"));
    QStringList roles;
    for (const CardView& view : recording->views)
        roles << CardFile::roleName(view.role, view.part_number);
    // "back" is read as the rear view and the repeaters as left and right.
    QCOMPARE(roles, (QStringList{"front", "rear", "left", "right"}));
    // A file in the folder that is no recording, and a name not in it at all, both give a null
    // pointer.
    QVERIFY(!index.recordingOf(QStringLiteral("notes.txt")));
    QVERIFY(!index.recordingOf(QStringLiteral("missing.mp4")));
}

void TestCardFolderIndex::trip_playsItsRecordingsAsOneTimeline() {
    QTemporaryDir card;
    const QDir movie(card.filePath(QStringLiteral("DCIM/Movie")));
    // Three files of one drive, 1 s apart, then a drive of its own half a minute later.
    QVERIFY(writeAs(movie, novatek(0, 1, 'F'), novatek(0, 2, 'R'), 0));
    // With 3 s each, the recordings at 0, 4 and 8 s leave 1 s gaps; the one at 40 s starts 29 s
    // after the third ends at 11 s and is a trip of its own.
    QVERIFY(writeAs(movie, novatek(4, 3, 'F'), novatek(4, 4, 'R'), 4));
    QVERIFY(writeAs(movie, novatek(8, 5, 'F'), novatek(8, 6, 'R'), 8));
    QVERIFY(writeAs(movie, novatek(40, 7, 'F'), novatek(40, 8, 'R'), 40));

    const CardFolderIndex index = CardFolderIndex::read(movie.path());
    QCOMPARE(index.recordings().size(), std::size_t(4));
    const CardRecording* middle = index.recordingOf(novatek(4, 4, 'R'));
    QVERIFY(middle);
    const CardTripTimeline trip = index.tripTimelineOf(*middle);
    QCOMPARE(trip.recordings.size(), std::size_t(3));
    // The parts are laid end to end by their durations, not placed by the times in their names: 0,
    // 3000, 6000 rather than 0, 4000, 8000, and the trip lasts 3 × 3000 = 9000 ms.
    QCOMPARE(trip.offsets_ms, (std::vector<qint64>{0, 3000, 6000}));
    QCOMPARE(trip.duration_ms, 9000);
    QCOMPARE(trip.views.size(), std::size_t(2));
    QCOMPARE(trip.views[0].role, ViewRole::Front);
    QCOMPARE(names(trip.views[0].parts),
             (QStringList{novatek(0, 1, 'F'), novatek(4, 3, 'F'), novatek(8, 5, 'F')}));
    QCOMPARE(trip.views[1].role, ViewRole::Rear);
    QCOMPARE(names(trip.views[1].parts),
             (QStringList{novatek(0, 2, 'R'), novatek(4, 4, 'R'), novatek(8, 6, 'R')}));
    for (const CardTripView& view : trip.views)
        for (const CardTripView::Part& part : view.parts)
            QCOMPARE(part.duration_ms, 3000);

    // The lone recording is a trip of one, as long as its own 3 s.
    const CardTripTimeline alone = index.tripTimelineOf(*index.recordingOf(novatek(40, 7, 'F')));
    QCOMPARE(alone.recordings.size(), std::size_t(1));
    QCOMPARE(alone.duration_ms, 3000);
}

void TestCardFolderIndex::trip_leavesOutACameraMissingFromOneRecording() {
    QTemporaryDir card;
    const QDir movie(card.filePath(QStringLiteral("Movie")));
    QVERIFY(writeAs(movie, novatek(0, 1, 'F'), novatek(0, 2, 'R'), 0));
    // An empty rear name leaves the middle recording with the front view only.
    QVERIFY(writeAs(movie, novatek(3, 3, 'F'), QString(), 3));
    QVERIFY(writeAs(movie, novatek(6, 5, 'F'), novatek(6, 6, 'R'), 6));
    const CardFolderIndex index = CardFolderIndex::read(movie.path());
    const CardTripTimeline trip = index.tripTimelineOf(*index.recordingOf(novatek(0, 1, 'F')));
    // The recording without a rear view still belongs to the trip; only the rear view is left out.
    QCOMPARE(trip.recordings.size(), std::size_t(3));
    // The rear camera could not keep its place through the recording it lacks.
    QCOMPARE(trip.views.size(), std::size_t(1));
    QCOMPARE(trip.views[0].role, ViewRole::Front);
    QCOMPARE(trip.views[0].parts.size(), std::size_t(3));
}

void TestCardFolderIndex::trip_leavesOutAnOverlappingRecording() {
    QTemporaryDir card;
    const QDir record(card.filePath(QStringLiteral("BlackVue/Record")));
    // The first recording runs 6 s from 12:00:00, so it ends at 12:00:06.
    QVERIFY(writeAs(record, "20230501_120000_NF.mp4", "20230501_120000_NR.mp4", 0, 6));
    // An event the camera kept from inside the first file, then the drive goes on; its next
    // file is named a second before the last one ends, as names of whole seconds do.
    QVERIFY(writeAs(record, "20230501_120001_EF.mp4", "20230501_120001_ER.mp4", 1));
    // Starting at 5 s, inside the first file's 6 s, this next file still joins the trip, while the
    // event at 1 s does not.
    QVERIFY(writeAs(record, "20230501_120005_NF.mp4", "20230501_120005_NR.mp4", 5));
    const CardFolderIndex index = CardFolderIndex::read(record.path());
    QCOMPARE(index.recordings().size(), std::size_t(3));
    const CardTripTimeline trip = index.tripTimelineOf(*index.recordingOf("20230501_120005_NF.mp4"));
    QCOMPARE(names(trip.views.at(0).parts),
             (QStringList{"20230501_120000_NF.mp4", "20230501_120005_NF.mp4"}));
    // The event's files are left out; the third file follows the first at 6000, after its whole 6
    // s, and the trip lasts 6000 + 3000 = 9000 ms.
    QCOMPARE(trip.offsets_ms, (std::vector<qint64>{0, 6000}));
    QCOMPARE(trip.duration_ms, 9000);
}

void TestCardFolderIndex::chapters_playAsOneViewOfParts() {
    QTemporaryDir card;
    const QDir gopro(card.filePath(QStringLiteral("DCIM/100GOPRO")));
    // The three chapters of 1234 are written with 2, 3 and 1 s, so each part's duration can be
    // told apart below.
    QVERIFY(writeAs(gopro, "GH011234.MP4", QString(), 0, 2));
    QVERIFY(writeAs(gopro, "GH021234.MP4", QString(), 0, 3));
    QVERIFY(writeAs(gopro, "GH031234.MP4", QString(), 0, 1));
    const CardFolderIndex index = CardFolderIndex::read(gopro.path());
    // Asking for the second chapter gives the recording that holds all three.
    const CardRecording* recording = index.recordingOf(QStringLiteral("GH021234.MP4"));
    QVERIFY(recording);
    // chapterParts puts the chapters in their number order, each with its own file's length rather
    // than the recording's.
    const std::vector<CardTripView::Part> parts = CardFolderIndex::chapterParts(*recording);
    QCOMPARE(names(parts), (QStringList{"GH011234.MP4", "GH021234.MP4", "GH031234.MP4"}));
    QCOMPARE(parts[0].duration_ms, 2000);
    QCOMPARE(parts[1].duration_ms, 3000);
    QCOMPARE(parts[2].duration_ms, 1000);
}

void TestCardFolderIndex::tripSensorData_runsOnAcrossTheParts() {
    QTemporaryDir card;
    const QDir movie(card.filePath(QStringLiteral("Movie")));
    QVERIFY(writeAs(movie, novatek(0, 1, 'F'), novatek(0, 2, 'R'), 0));
    QVERIFY(writeAs(movie, novatek(3, 3, 'F'), novatek(3, 4, 'R'), 3));
    SensorData one;
    // One file read alone gives the counts the trip's are checked against.
    QCOMPARE(SensorTrackExtractor::extract(movie.filePath(novatek(0, 1, 'F')), RecordingFileMode::TwoFile,
                                           DecimalCommaMode::Point, one)
                 .outcome,
             SensorExtractionOutcome::Extracted);
    QVERIFY(!one.gps.empty());
    QVERIFY(!one.gsensor.empty());

    SensorData trip;
    int refreshed = 0;
    // The middle part names a file that does not exist, at the same offset as the next part; the
    // trip is still extracted without an error.
    const SensorExtractionResult result =
        SensorTrackExtractor::extractTrip({{movie.filePath(novatek(0, 1, 'F')), 0},
                                           {movie.filePath(QStringLiteral("gone.MP4")), 3000},
                                           {movie.filePath(novatek(3, 3, 'F')), 3000}},
                                          RecordingFileMode::TwoFile, DecimalCommaMode::Point, trip,
                                          [&](const GSensorList& gsensor, const GpsList& gps) {
                                              ++refreshed;
                                              QCOMPARE(gsensor.size(), trip.gsensor.size());
                                              QCOMPARE(gps.size(), trip.gps.size());
                                          });
    QCOMPARE(result.outcome, SensorExtractionOutcome::Extracted);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // The callback ran once here, and when it ran the lists it was given had the sizes of trip's
    // lists.
    QCOMPARE(refreshed, 1);
    // Both readable files were written alike and 3 s long, so each list of the trip holds twice
    // the single file's count.
    QCOMPARE(trip.gps.size(), 2 * one.gps.size());
    QCOMPARE(trip.gsensor.size(), 2 * one.gsensor.size());
    QCOMPARE(trip.moments.size(), 2 * one.moments.size());
    // The second file's samples are where it begins in the trip.
    for (std::size_t i = 0; i < one.gps.size(); ++i) {
        QCOMPARE(trip.gps[i].time_ms, one.gps[i].time_ms);
        // The second file's samples keep their own times moved on by its 3000 ms offset.
        QCOMPARE(trip.gps[one.gps.size() + i].time_ms, one.gps[i].time_ms + 3000);
    }
    for (const SensorMoment& moment : trip.moments)
        if (moment.isGSensor()) {
            // After the merge each G-sensor moment still points at a sample of the trip, one with
            // the moment's own time.
            QVERIFY(moment.gsensor_index < std::int32_t(trip.gsensor.size()));
            QCOMPARE(trip.gsensor[std::size_t(moment.gsensor_index)].time_ms, moment.time_ms);
        }
    // No moment comes before one that precedes it: the two files' moments are merged in time
    // order.
    QVERIFY(
        std::is_sorted(trip.moments.begin(), trip.moments.end(),
                       [](const SensorMoment& a, const SensorMoment& b) { return a.time_ms < b.time_ms; }));
    // The timeline reaches into the second file's seconds.
    QVERIFY(trip.timeline.placedSeconds() > 3);
}

// A list's rows of one trip, next to each other, are one run; the same trip's rows apart
// (a list sorted otherwise) and rows of other folders or of no camera are runs of their own.
void TestCardFolderIndex::tripRows_groupNeighbouringRowsOfOneTrip() {
    QTemporaryDir card;
    const QDir movie(card.filePath(QStringLiteral("Movie")));
    const QDir other(card.filePath(QStringLiteral("Other")));
    QVERIFY(writeAs(movie, novatek(0, 1, 'F'), novatek(0, 2, 'R'), 0));
    QVERIFY(writeAs(movie, novatek(3, 3, 'F'), novatek(3, 4, 'R'), 3));
    QVERIFY(writeAs(movie, novatek(6, 5, 'F'), novatek(6, 6, 'R'), 6));
    QVERIFY(writeAs(other, novatek(9, 7, 'F'), QString(), 9));
    // An empty notes.MP4 beside the recordings: a row of no camera.
    QFile loose(movie.filePath(QStringLiteral("notes.MP4")));
    QVERIFY(loose.open(QIODevice::WriteOnly));

    // Each row "Folder/name" becomes a card folder and a file name; each row gives back its run as
    // "first+count", one entry per row.
    const auto runs = [&](const QStringList& rows) {
        std::vector<CardTripRow> list;
        for (const QString& row : rows) {
            const QStringList parts = row.split(QLatin1Char('/'));
            list.push_back({card.filePath(parts[0]), parts[1]});
        }
        QStringList described;
        for (const CardTripRun& run : CardTripRows::runs(list))
            described << QStringLiteral("%1+%2").arg(run.first).arg(run.count);
        return described;
    };
    const QString a = "Movie/" + novatek(0, 1, 'F');
    const QString b = "Movie/" + novatek(3, 3, 'F');
    const QString c = "Movie/" + novatek(6, 5, 'F');
    const QString d = "Other/" + novatek(9, 7, 'F');
    // a, b and c are one trip in Movie, so each of their rows reads 0+3; d, in another folder, is
    // a run of one at row 3.
    QCOMPARE(runs({a, b, c, d}), (QStringList{"0+3", "0+3", "0+3", "3+1"}));
    // With d first, the trip's three rows form a run starting at row 1.
    QCOMPARE(runs({d, a, b, c}), (QStringList{"0+1", "1+3", "1+3", "1+3"}));
    // d between a and b splits the trip: a alone at 0, d at 1, then b and c as a run of two from
    // row 2.
    QCOMPARE(runs({a, d, b, c}), (QStringList{"0+1", "1+1", "2+2", "2+2"}));
    // A file of no camera and a file that is not there are each a run of one.
    QCOMPARE(runs({a, "Movie/notes.MP4", "Movie/gone.MP4"}), (QStringList{"0+1", "1+1", "2+1"}));
    QCOMPARE(runs({}), QStringList{});
}

QTEST_GUILESS_MAIN(TestCardFolderIndex)
#include "tst_card_folder_index.moc"
