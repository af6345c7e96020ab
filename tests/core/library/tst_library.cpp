#include "LibraryFixture.h"
#include "LibraryFixtures.h"

#include "core/library/Library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace trevano;
using namespace trevano::test;

using Thresholds = std::array<double, kEcoAxisCount>;
using Counts = std::array<std::int64_t, kEcoAxisCount>;

Q_DECLARE_METATYPE(trevano::SearchCriteria)
Q_DECLARE_METATYPE(Thresholds)
Q_DECLARE_METATYPE(Counts)

namespace {

QDateTime day(int d) {
    return QDateTime(QDate(2014, 10, d), QTime(10, 0, 0));
}

// Three recordings: G-sensor samples and fixes, G-sensor and one fast fix, nothing.
FakeRecordings threeRecordings() {
    FakeRecordings recordings;
    // 160 is 0.5197 g; 127 is 0; 10 knots are 11 mph.
    recordings.records_by_name[QStringLiteral("rec_141023_100000_1.mp4")] = {
        gSensorRecord(160, 160, 160), gSensorRecord(127, 127, 127),
        validFix("3730.0000", 'N', "12700.0000", 'E', "10.0"),
        validFix("3730.6000", 'N', "12700.6000", 'E', "10.0")};
    // 190 is 0.9921 g, 64 is -0.9921 g; 100 knots are 115 mph.
    recordings.records_by_name[QStringLiteral("evt_141024_100000_1.mp4")] = {
        gSensorRecord(190, 64, 127), validFix("3345.1234", 'S', "15112.5000", 'E', "100.0")};
    recordings.records_by_name[QStringLiteral("emg_141025_100000_1.mp4")] = {};
    return recordings;
}

QList<BuildEntry> threeEntries() {
    return {entry(QStringLiteral("rec_141023_100000_1.mp4"), day(23)),
            entry(QStringLiteral("evt_141024_100000_1.mp4"), day(24)),
            entry(QStringLiteral("emg_141025_100000_1.mp4"), day(25))};
}

QByteArray noise(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 40503u + 7u) >> 3);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The library facade over a real file: opening what is at the path (nothing, an empty
// file, another program's database, noise, a library), the build, the search, the tracks
// and the ECO figures.
class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openSaysWhatIsAtThePath_data();
    void openSaysWhatIsAtThePath();
    void createEmptyLeavesBothTablesEmpty();
    void buildCountsWhatItRead();
    void buildMovesDamagedLibraryAside();
    void search_data();
    void search();
    void tracksOfRecordingsWithFixes();
    void ecoFigures_data();
    void ecoFigures();
    void ecoThresholdText_data();
    void ecoThresholdText();

private:
    QTemporaryDir dir_;
    QString built_path_;
};

void TestLibrary::initTestCase() {
    QVERIFY(dir_.isValid());
    built_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    const BuildResult result = Library::build(built_path_, threeEntries(), threeRecordings().reader());
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
}

void TestLibrary::openSaysWhatIsAtThePath_data() {
    QTest::addColumn<QString>("content");
    // "no tables", "library", or the first words of the error after the path.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("problem"); // DatabaseProblem of the error

    QTest::newRow("no file") << "none"
                             << "cannot be opened" << int(DatabaseProblem::Other);
    QTest::newRow("empty file") << "empty"
                                << "no tables" << 0;
    QTest::newRow("noise") << "noise"
                           << "is damaged or not a Trevano library" << int(DatabaseProblem::Damaged);
    QTest::newRow("another program's database")
        << "foreign"
        << "is damaged or not a Trevano library" << int(DatabaseProblem::Damaged);
    QTest::newRow("library without the columns")
        << "no columns"
        << "is damaged or not a Trevano library" << int(DatabaseProblem::Damaged);
    QTest::newRow("empty library") << "empty library"
                                   << "library" << 0;
    QTest::newRow("built library") << "built"
                                   << "library" << 0;
}

void TestLibrary::openSaysWhatIsAtThePath() {
    QFETCH(QString, content);
    QFETCH(QString, outcome);
    QFETCH(int, problem);

    QString path = dir_.filePath(QStringLiteral("open-%1.db").arg(QTest::currentDataTag()));
    if (content == QLatin1String("empty"))
        QVERIFY(writeFile(path, {}));
    else if (content == QLatin1String("noise"))
        QVERIFY(writeFile(path, noise(20000)));
    else if (content == QLatin1String("foreign"))
        QVERIFY(makeForeignDatabase(path));
    else if (content == QLatin1String("no columns"))
        QVERIFY(makeForeignDatabase(path, QStringLiteral("create table file_info (fname TEXT); "
                                                         "create table file_data (fname TEXT);")));
    else if (content == QLatin1String("empty library"))
        Library::createEmpty(path);
    else if (content == QLatin1String("built"))
        path = built_path_;
    const QByteArray before = readFile(path);

    QString seen;
    try {
        Library library = Library::open(path);
        QCOMPARE(library.path(), path);
        seen = library.requireLibraryTables() ? QStringLiteral("library") : QStringLiteral("no tables");
        QCOMPARE(library.hasTables(), seen == QLatin1String("library"));
        if (library.hasTables())
            QCOMPARE(library.recordingCount() > 0, content == QLatin1String("built"));
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("The library %1 ").arg(path)),
                 qPrintable(error.message()));
        QCOMPARE(int(error.problem()), problem);
        seen = error.message().mid(QStringLiteral("The library %1 ").arg(path).size());
    }
    QVERIFY2(seen.startsWith(outcome), qPrintable(seen));
    // Reading never changes the file, nor makes one.
    QCOMPARE(readFile(path), before);
    QCOMPARE(QFile::exists(path), content != QLatin1String("none"));
}

void TestLibrary::createEmptyLeavesBothTablesEmpty() {
    const QString path = dir_.filePath(QStringLiteral("emptied.db"));
    QCOMPARE(Library::build(path, threeEntries(), threeRecordings().reader()).recordings, 3);
    QCOMPARE(Library::open(path).sampleCount(), 6);

    Library library = Library::createEmpty(path);
    QVERIFY(library.requireLibraryTables());
    QCOMPARE(library.recordingCount(), 0);
    QCOMPARE(library.sampleCount(), 0);
    QVERIFY(library.allRecordings().isEmpty());
    QVERIFY(library.tracks().isEmpty());
    QVERIFY(library.recordingsWithGSensor().isEmpty());
    QVERIFY(library.ecoFigures({0.5, 0.5, 0.5}).isEmpty());
}

void TestLibrary::buildCountsWhatItRead() {
    const QString path = dir_.filePath(QStringLiteral("counted.db"));
    FakeRecordings recordings = threeRecordings();
    recordings.unreadable << QStringLiteral("emg_141025_100000_1.mp4");
    QList<QString> progress;
    const BuildResult result = Library::build(
        path, threeEntries(), recordings.reader(), [&progress](int done, int total, const QString& name) {
            progress << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(name.left(3));
        });
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 2);
    QCOMPARE(result.samples, qint64(6));
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped[0].reason, QStringLiteral("Permission denied"));
    QCOMPARE(progress, QList<QString>({"0/3 rec", "1/3 evt", "2/3 emg"}));

    Library library = Library::open(path);
    QCOMPARE(library.recordingCount(), 2);
    QCOMPARE(library.sampleCount(), 6);
    // Nothing to build leaves the library as it was.
    QCOMPARE(Library::build(path, {}, recordings.reader()).outcome, BuildResult::Outcome::NothingToBuild);
    QCOMPARE(library.recordingCount(), 2);
}

void TestLibrary::buildMovesDamagedLibraryAside() {
    const QString folder = dir_.filePath(QStringLiteral("damaged"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("blackbox.db"));
    const QByteArray damaged = noise(20000);
    QVERIFY(writeFile(path, damaged));

    const BuildResult result = Library::build(path, threeEntries(), threeRecordings().reader());
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QVERIFY(result.damaged_library_kept_as.startsWith(path + QStringLiteral(".damaged-")));
    QCOMPARE(readFile(result.damaged_library_kept_as), damaged);
    Library library = Library::open(path);
    QVERIFY(library.requireLibraryTables());
    QCOMPARE(library.recordingCount(), 3);
}

void TestLibrary::search_data() {
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QStringList>("found"); // kinds of the names, sorted

    QTest::newRow("no condition") << SearchCriteria{} << QStringList{"emg", "evt", "rec"};
    SearchCriteria events;
    events.kind_filter = true;
    events.event = true;
    QTest::newRow("events") << events << QStringList{"evt"};
    SearchCriteria no_kind;
    no_kind.kind_filter = true;
    QTest::newRow("no kind chosen") << no_kind << QStringList{};
    SearchCriteria days;
    days.date_filter = true;
    days.from = QDate(2014, 10, 24);
    days.to = QDate(2014, 10, 25);
    QTest::newRow("24 to 25 October") << days << QStringList{"emg", "evt"};
    SearchCriteria half_g;
    half_g.gsensor_filter = true;
    half_g.gx_above = half_g.gy_above = half_g.gz_above = 0.5;
    QTest::newRow("above 0.5 g on all axes") << half_g << QStringList{"rec"};
    SearchCriteria minus_one_g = half_g;
    minus_one_g.gx_above = minus_one_g.gy_above = minus_one_g.gz_above = -1;
    QTest::newRow("above -1 g on all axes") << minus_one_g << QStringList{"evt", "rec"};
    SearchCriteria fast;
    fast.speed_filter = true;
    fast.speed_above_mph = 100;
    QTest::newRow("above 100 mph") << fast << QStringList{"evt"};
    SearchCriteria faster = fast;
    faster.speed_above_mph = 115;
    QTest::newRow("above 115 mph") << faster << QStringList{};
    SearchCriteria dates_and_speed = days;
    dates_and_speed.speed_filter = true;
    dates_and_speed.speed_above_mph = 10;
    QTest::newRow("dates and speed") << dates_and_speed << QStringList{"evt"};
}

void TestLibrary::search() {
    QFETCH(SearchCriteria, criteria);
    QFETCH(QStringList, found);

    Library library = Library::open(built_path_);
    QStringList names;
    for (const LibraryRecording& recording : library.search(criteria))
        names << recording.fname.left(3);
    names.sort();
    QCOMPARE(names, found);

    QStringList all;
    for (const LibraryRecording& recording : library.allRecordings())
        all << QStringLiteral("%1 %2 %3")
                   .arg(recording.fname.left(3))
                   .arg(recording.evttype)
                   .arg(recording.path);
    all.sort();
    QCOMPARE(all, QStringList({"emg 3 /card/DCIM", "evt 1 /card/DCIM", "rec 0 /card/DCIM"}));
}

void TestLibrary::tracksOfRecordingsWithFixes() {
    QList<int> progress;
    const QList<RecordingTrack> tracks =
        Library::open(built_path_).tracks([&progress](int index, int count) { progress << index << count; });
    QStringList names;
    for (const RecordingTrack& track : tracks)
        names << QStringLiteral("%1:%2").arg(track.fname).arg(track.points.size());
    QCOMPARE(names, QStringList({"evt_141024_100000_1.mp4:1", "rec_141023_100000_1.mp4:2"}));
    QCOMPARE(progress, QList<int>({0, 2, 1, 2}));
    QCOMPARE(tracks[1].points[0].latitude, 37.5);
    QCOMPARE(tracks[1].points[1].longitude, 127.01);
    QVERIFY(tracks[0].points[0].latitude < -33.75 && tracks[0].points[0].latitude > -33.76);
}

void TestLibrary::ecoFigures_data() {
    QTest::addColumn<Thresholds>("thresholds");
    QTest::addColumn<Counts>("rec"); // violations per axis
    QTest::addColumn<Counts>("evt");

    QTest::newRow("0.5 g") << Thresholds{0.5, 0.5, 0.5} << Counts{1, 1, 1} << Counts{1, 1, 0};
    QTest::newRow("0.99 g") << Thresholds{0.99, 0.99, 0.99} << Counts{0, 0, 0} << Counts{1, 1, 0};
    QTest::newRow("per axis") << Thresholds{0.1, 1.0, 0.5} << Counts{1, 0, 1} << Counts{1, 0, 0};
    QTest::newRow("2 g") << Thresholds{2.0, 2.0, 2.0} << Counts{0, 0, 0} << Counts{0, 0, 0};
}

void TestLibrary::ecoFigures() {
    QFETCH(Thresholds, thresholds);
    QFETCH(Counts, rec);
    QFETCH(Counts, evt);

    Library library = Library::open(built_path_);
    // Grouped by name; the recording without samples has no figures.
    QCOMPARE(library.recordingsWithGSensor(),
             QStringList({"evt_141024_100000_1.mp4", "rec_141023_100000_1.mp4"}));
    QList<int> progress;
    const EcoReportFigures figures =
        library.ecoFigures(thresholds, [&progress](int index, int count) { progress << index << count; });
    QCOMPARE(progress, QList<int>({0, 2, 1, 2}));
    QCOMPARE(figures.thresholds_g, thresholds);
    QCOMPARE(figures.fileCount(), 2);
    QCOMPARE(figures.files[0].violation_count, evt);
    QCOMPARE(figures.files[1].violation_count, rec);
    for (int axis = 0; axis < kEcoAxisCount; ++axis)
        QCOMPARE(figures.violation_total[axis], evt[axis] + rec[axis]);
    // Means of the absolute accelerations as stored (four decimals).
    QCOMPARE(figures.files[0].mean_abs_g, (std::array<double, kEcoAxisCount>{0.9921, 0.9921, 0.0}));
    QCOMPARE(figures.files[1].mean_abs_g, (std::array<double, kEcoAxisCount>{0.25985, 0.25985, 0.25985}));
}

void TestLibrary::ecoThresholdText_data() {
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.5") << 0.5 << "0.5";
    QTest::newRow("spin box noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("whole") << 2.0 << "2";
}

void TestLibrary::ecoThresholdText() {
    QFETCH(double, threshold);
    QFETCH(QString, text);

    QCOMPARE(Library::ecoThresholdText(threshold), text);
    QCOMPARE(Library::ecoComparedThreshold(threshold), text.toDouble());
}

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
