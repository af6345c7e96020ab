#include "LibraryFixture.h"
#include "LibraryFixtures.h"
#include "PostgresCluster.h"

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

// Where the library under test is kept: the tests that hold for both stores have a row
// for each.
enum class Store { File, Server };

Q_DECLARE_METATYPE(trevano::SearchCriteria)
Q_DECLARE_METATYPE(Thresholds)
Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(Store)

namespace {

constexpr Store kStores[] = {Store::File, Store::Server};

const char* storeName(Store store) {
    return store == Store::File ? "file" : "server";
}

// Every recording of the fixture belongs to this vehicle, in both stores.
const QString kVehicle = QStringLiteral("car A");

// How a store names a recording in its tracks and reports: the file by its name, a server
// (many vehicles) by vehicle and name.
QString reportName(Store store, const QString& fname) {
    return store == Store::File ? fname : kVehicle + QLatin1Char('/') + fname;
}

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

// The shift the library keeps for a file, as text ("none" when it does not hold the file).
QString shiftText(Library& library, const QString& file_path) {
    const std::optional<std::int32_t> shift = library.telemetryShift(file_path);
    return shift ? QString::number(*shift) : QStringLiteral("none");
}

} // namespace

// The library facade over a real file: opening what is at the path (nothing, an empty
// file, another program's database, noise, a library), the build, the search, the tracks
// and the ECO figures.
class TestLibrary : public QObject {
    Q_OBJECT
private:
    // The address of the built library of a store; skips the test when the store is a
    // server and no PostgreSQL is installed.
    QString builtAddress(Store store);
    // A new, empty library of the store named for the test.
    QString newAddress(Store store, const QString& name);

private slots:
    void initTestCase();
    void openSaysWhatIsAtThePath_data();
    void openSaysWhatIsAtThePath();
    void createEmptyLeavesBothTablesEmpty();
    void buildCountsWhatItRead_data();
    void buildCountsWhatItRead();
    void buildMovesDamagedLibraryAside();
    void search_data();
    void search();
    void tracksOfRecordingsWithFixes_data();
    void tracksOfRecordingsWithFixes();
    void vehicles_data();
    void vehicles();
    void ecoFigures_data();
    void ecoFigures();
    void ecoThresholdText_data();
    void ecoThresholdText();
    void telemetryShiftIsKeptWithTheRecording_data();
    void telemetryShiftIsKeptWithTheRecording();

private:
    QTemporaryDir dir_;
    QString built_path_;
    std::unique_ptr<PostgresCluster> cluster_;
    QString built_url_;
};

void TestLibrary::initTestCase() {
    QVERIFY(dir_.isValid());
    built_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    const BuildResult result =
        Library::build(built_path_, threeEntries(), threeRecordings().reader(), BuildOptions{kVehicle, {}});
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    if (!PostgresCluster::available())
        return;
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    built_url_ = newAddress(Store::Server, QStringLiteral("built"));
    const BuildResult added =
        Library::build(built_url_, threeEntries(), threeRecordings().reader(), BuildOptions{kVehicle, {}});
    QCOMPARE(added.outcome, BuildResult::Outcome::Built);
    QCOMPARE(added.recordings, 3);
}

QString TestLibrary::builtAddress(Store store) {
    if (store == Store::File)
        return built_path_;
    if (!cluster_)
        QTest::qSkip(qPrintable(PostgresCluster::missingReason()), __FILE__, __LINE__);
    return built_url_;
}

QString TestLibrary::newAddress(Store store, const QString& name) {
    if (store == Store::File)
        return dir_.filePath(name + QStringLiteral(".db"));
    if (!cluster_)
        return {};
    const QString failed = cluster_->createDatabase(name);
    if (!failed.isEmpty())
        qWarning("database %s not made: %s", qPrintable(name), qPrintable(failed));
    return cluster_->url(name);
}

void TestLibrary::openSaysWhatIsAtThePath_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("content");
    // "no tables", "library", or the first words of the error after the path.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("problem"); // DatabaseProblem of the error

    const auto file = [](const char* name) -> QTestData& {
        return QTest::addRow("file: %s", name) << Store::File;
    };
    file("no file") << "none"
                    << "cannot be opened" << int(DatabaseProblem::Other);
    file("empty file") << "empty"
                       << "no tables" << 0;
    file("noise") << "noise"
                  << "is damaged or not a Trevano library" << int(DatabaseProblem::Damaged);
    file("another program's database")
        << "foreign"
        << "is damaged or not a Trevano library" << int(DatabaseProblem::Damaged);
    file("library without the columns")
        << "no columns"
        << "is damaged or not a Trevano library" << int(DatabaseProblem::Damaged);
    file("empty library") << "empty library"
                          << "library" << 0;
    file("built library") << "built"
                          << "library" << 0;
    const auto server = [](const char* name) -> QTestData& {
        return QTest::addRow("server: %s", name) << Store::Server;
    };
    server("no server") << "none"
                        << "cannot be reached" << int(DatabaseProblem::Unreachable);
    server("no database") << "no database"
                          << "cannot be opened: the server answers but has no database of that name"
                          << int(DatabaseProblem::WrongDatabase);
    server("empty database") << "empty"
                             << "no tables" << 0;
    server("library of a newer version")
        << "newer"
        << "was made by a newer Trevano (its tables are of version 99" << int(DatabaseProblem::NewerLibrary);
    server("built library") << "built"
                            << "library" << 0;
}

void TestLibrary::openSaysWhatIsAtThePath() {
    QFETCH(Store, store);
    QFETCH(QString, content);
    QFETCH(QString, outcome);
    QFETCH(int, problem);

    if (store == Store::Server) {
        builtAddress(store);
        QString address;
        qint64 versions_before = -1;
        if (content == QLatin1String("none"))
            address = QStringLiteral("postgresql:///trevano?host=%1&port=5999").arg(dir_.path());
        else if (content == QLatin1String("no database"))
            address = cluster_->url(QStringLiteral("missing"));
        else if (content == QLatin1String("empty"))
            address = newAddress(store, QStringLiteral("open_empty"));
        else if (content == QLatin1String("built"))
            address = built_url_;
        else if (content == QLatin1String("newer")) {
            address = newAddress(store, QStringLiteral("open_newer"));
            QCOMPARE(Library::build(address, threeEntries(), threeRecordings().reader(),
                                    BuildOptions{kVehicle, {}})
                         .recordings,
                     3);
            QCOMPARE(
                cluster_->exec(QStringLiteral("open_newer"),
                               QStringLiteral("insert into trevano.schema_version (version, program) values "
                                              "(99, 'a later Trevano')")),
                QString());
            versions_before = cluster_->count(QStringLiteral("open_newer"),
                                              QStringLiteral("select count(*) from trevano.recordings"));
        }
        QString seen;
        try {
            Library library = Library::open(address);
            QCOMPARE(library.path(), address);
            seen = library.requireLibraryTables() ? QStringLiteral("library") : QStringLiteral("no tables");
            QCOMPARE(library.hasTables(), seen == QLatin1String("library"));
            if (library.hasTables())
                QCOMPARE(library.recordingCount(), 3);
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("The library %1 ").arg(address)),
                     qPrintable(error.message()));
            QCOMPARE(int(error.problem()), problem);
            seen = error.message().mid(QStringLiteral("The library %1 ").arg(address).size());
        }
        QVERIFY2(seen.startsWith(outcome), qPrintable(seen));
        // Opening changes nothing: an empty database stays empty, a newer library as it was.
        if (content == QLatin1String("empty"))
            QCOMPARE(
                cluster_->rows(QStringLiteral("open_empty"),
                               QStringLiteral("select count(*) from pg_namespace where nspname = 'trevano'")),
                QStringList{"0"});
        if (content == QLatin1String("newer"))
            QCOMPARE(cluster_->count(QStringLiteral("open_newer"),
                                     QStringLiteral("select count(*) from trevano.recordings")),
                     versions_before);
        return;
    }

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

void TestLibrary::buildCountsWhatItRead_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

void TestLibrary::buildCountsWhatItRead() {
    QFETCH(Store, store);
    builtAddress(store);
    const QString path = newAddress(store, QStringLiteral("counted"));
    FakeRecordings recordings = threeRecordings();
    recordings.unreadable << QStringLiteral("emg_141025_100000_1.mp4");
    QList<QString> progress;
    const BuildResult result =
        Library::build(path, threeEntries(), recordings.reader(), BuildOptions{kVehicle, {}},
                       [&progress](int done, int total, const QString& name) {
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
    QTest::addColumn<Store>("store");
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QStringList>("found"); // kinds of the names, sorted

    QList<std::tuple<const char*, SearchCriteria, QStringList>> cases;
    cases.append({"no condition", SearchCriteria{}, {"emg", "evt", "rec"}});
    SearchCriteria events;
    events.kind_filter = true;
    events.event = true;
    cases.append({"events", events, {"evt"}});
    SearchCriteria no_kind;
    no_kind.kind_filter = true;
    cases.append({"no kind chosen", no_kind, {}});
    SearchCriteria days;
    days.date_filter = true;
    days.from = QDate(2014, 10, 24);
    days.to = QDate(2014, 10, 25);
    cases.append({"24 to 25 October", days, {"emg", "evt"}});
    SearchCriteria half_g;
    half_g.gsensor_filter = true;
    half_g.gx_above = half_g.gy_above = half_g.gz_above = 0.5;
    cases.append({"above 0.5 g on all axes", half_g, {"rec"}});
    SearchCriteria minus_one_g = half_g;
    minus_one_g.gx_above = minus_one_g.gy_above = minus_one_g.gz_above = -1;
    cases.append({"above -1 g on all axes", minus_one_g, {"evt", "rec"}});
    SearchCriteria fast;
    fast.speed_filter = true;
    fast.speed_above_mph = 100;
    cases.append({"above 100 mph", fast, {"evt"}});
    SearchCriteria faster = fast;
    faster.speed_above_mph = 115;
    cases.append({"above 115 mph", faster, {}});
    SearchCriteria any_speed = fast;
    any_speed.speed_above_mph = -1;
    cases.append({"any speed needs a fix", any_speed, {"evt", "rec"}});
    SearchCriteria dates_and_speed = days;
    dates_and_speed.speed_filter = true;
    dates_and_speed.speed_above_mph = 10;
    cases.append({"dates and speed", dates_and_speed, {"evt"}});

    SearchCriteria vehicle;
    vehicle.vehicles = {kVehicle};
    cases.append({"its vehicle", vehicle, {"emg", "evt", "rec"}});
    SearchCriteria other_vehicle;
    other_vehicle.vehicles = {QStringLiteral("car B"), QStringLiteral("car A\"; drop table file_info; --")};
    cases.append({"other vehicles", other_vehicle, {}});
    // The fixes of rec lie at 37.5 N 127.0 E and 37.51 N 127.01 E; evt's at 33.752057 S
    // 151.208333 E.
    SearchCriteria near_rec;
    near_rec.place = SearchPlace::circle(37.52, 127.02, 1500); // 1.43 km from the second fix
    cases.append({"within 1.5 km", near_rec, {"rec"}});
    SearchCriteria short_of_rec = near_rec;
    short_of_rec.place.radius_m = 1300;
    cases.append({"not within 1.3 km", short_of_rec, {}});
    SearchCriteria near_evt;
    near_evt.place = SearchPlace::circle(-33.7530, 151.2083, 150); // 105 m away
    cases.append({"within 150 m, southern hemisphere", near_evt, {"evt"}});
    SearchCriteria box;
    box.place = SearchPlace::rectangle(GeoBox{37.505, 127.005, 37.52, 127.02});
    cases.append({"box around one fix", box, {"rec"}});
    SearchCriteria box_between;
    box_between.place = SearchPlace::rectangle(GeoBox{37.502, 127.002, 37.508, 127.008});
    cases.append({"box between two fixes", box_between, {}});
    SearchCriteria across_date_line;
    across_date_line.place = SearchPlace::rectangle(GeoBox{-34, 151, -33, -179});
    cases.append({"box across the 180th meridian", across_date_line, {"evt"}});
    // The fixes' GPS time is 2014-10-23 12:35:19 UTC; emg has no fix, so its own clock
    // (10:00 local on the 25th, from its name) counts.
    SearchCriteria gps_time;
    gps_time.time_filter = true;
    gps_time.from_time = QDateTime(QDate(2014, 10, 23), QTime(12, 0), Qt::UTC);
    gps_time.to_time = QDateTime(QDate(2014, 10, 23), QTime(13, 0), Qt::UTC);
    cases.append({"GPS time", gps_time, {"evt", "rec"}});
    SearchCriteria camera_time;
    camera_time.time_filter = true;
    camera_time.from_time = QDateTime(QDate(2014, 10, 25), QTime(9, 59));
    camera_time.to_time = QDateTime(QDate(2014, 10, 25), QTime(10, 1));
    cases.append({"camera's own time", camera_time, {"emg"}});
    SearchCriteria place_and_kind = near_rec;
    place_and_kind.kind_filter = true;
    place_and_kind.event = true;
    cases.append({"place and kind", place_and_kind, {}});

    for (const Store store : kStores)
        for (const auto& [name, criteria, found] : cases)
            QTest::addRow("%s: %s", storeName(store), name) << store << criteria << found;
}

void TestLibrary::search() {
    QFETCH(Store, store);
    QFETCH(SearchCriteria, criteria);
    QFETCH(QStringList, found);

    Library library = Library::open(builtAddress(store));
    QStringList names;
    for (const LibraryRecording& recording : library.search(criteria))
        names << recording.fname.left(3);
    names.sort();
    QCOMPARE(names, found);

    QStringList all;
    for (const LibraryRecording& recording : library.allRecordings())
        all << QStringLiteral("%1 %2 %3 %4")
                   .arg(recording.fname.left(3))
                   .arg(recording.evttype)
                   .arg(recording.path, recording.vehicle);
    all.sort();
    QCOMPARE(all,
             QStringList({"emg 3 /card/DCIM car A", "evt 1 /card/DCIM car A", "rec 0 /card/DCIM car A"}));
}

void TestLibrary::tracksOfRecordingsWithFixes_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

void TestLibrary::tracksOfRecordingsWithFixes() {
    QFETCH(Store, store);
    QList<int> progress;
    Library library = Library::open(builtAddress(store));
    const QList<RecordingTrack> tracks =
        library.tracks([&progress](int index, int count) { progress << index << count; });
    QStringList names;
    for (const RecordingTrack& track : tracks)
        names << QStringLiteral("%1:%2").arg(track.fname).arg(track.points.size());
    QCOMPARE(names, QStringList({reportName(store, "evt_141024_100000_1.mp4:1"),
                                 reportName(store, "rec_141023_100000_1.mp4:2")}));
    QCOMPARE(progress, QList<int>({0, 2, 1, 2}));
    QCOMPARE(tracks[1].points[0].latitude, 37.5);
    QCOMPARE(tracks[1].points[1].longitude, 127.01);
    QVERIFY(tracks[0].points[0].latitude < -33.75 && tracks[0].points[0].latitude > -33.76);
    // By vehicle: its own, or none.
    QCOMPARE(library.tracks({kVehicle}).size(), 2);
    QVERIFY(library.tracks({QStringLiteral("car B")}).isEmpty());
}

void TestLibrary::vehicles_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

void TestLibrary::vehicles() {
    QFETCH(Store, store);
    QCOMPARE(Library::open(builtAddress(store)).vehicles(), QStringList{kVehicle});
}

void TestLibrary::ecoFigures_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<Thresholds>("thresholds");
    QTest::addColumn<Counts>("rec"); // violations per axis
    QTest::addColumn<Counts>("evt");

    for (const Store store : kStores) {
        const char* name = storeName(store);
        QTest::addRow("%s: 0.5 g", name)
            << store << Thresholds{0.5, 0.5, 0.5} << Counts{1, 1, 1} << Counts{1, 1, 0};
        QTest::addRow("%s: 0.99 g", name)
            << store << Thresholds{0.99, 0.99, 0.99} << Counts{0, 0, 0} << Counts{1, 1, 0};
        QTest::addRow("%s: per axis", name)
            << store << Thresholds{0.1, 1.0, 0.5} << Counts{1, 0, 1} << Counts{1, 0, 0};
        // 0.9921 is a stored value: "greater than" leaves it out.
        QTest::addRow("%s: at a stored value", name)
            << store << Thresholds{0.9921, 0.5197, 0.9921} << Counts{0, 0, 0} << Counts{0, 1, 0};
        QTest::addRow("%s: 2 g", name)
            << store << Thresholds{2.0, 2.0, 2.0} << Counts{0, 0, 0} << Counts{0, 0, 0};
    }
}

void TestLibrary::ecoFigures() {
    QFETCH(Store, store);
    QFETCH(Thresholds, thresholds);
    QFETCH(Counts, rec);
    QFETCH(Counts, evt);

    Library library = Library::open(builtAddress(store));
    // Grouped by name; the recording without samples has no figures.
    QCOMPARE(library.recordingsWithGSensor(), QStringList({reportName(store, "evt_141024_100000_1.mp4"),
                                                           reportName(store, "rec_141023_100000_1.mp4")}));
    // By vehicle: its own recordings, or none.
    QCOMPARE(library.ecoFigures(thresholds, {kVehicle}).fileCount(), 2);
    QVERIFY(library.ecoFigures(thresholds, {QStringLiteral("car B")}).isEmpty());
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

void TestLibrary::telemetryShiftIsKeptWithTheRecording_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

// A recording's telemetry shift is kept beside its row, read back by its file on this
// computer (through the path map), clamped, forgotten at 0, kept over a build of the same
// card, and never given to a file of the same name elsewhere.
void TestLibrary::telemetryShiftIsKeptWithTheRecording() {
    QFETCH(Store, store);
    builtAddress(store);
    const QString address = newAddress(store, QStringLiteral("shifted"));
    QCOMPARE(Library::build(address, threeEntries(), threeRecordings().reader(), BuildOptions{kVehicle, {}})
                 .outcome,
             BuildResult::Outcome::Built);
    const QString rec = QStringLiteral("/card/DCIM/rec_141023_100000_1.mp4");
    const QString evt = QStringLiteral("/card/DCIM/evt_141024_100000_1.mp4");
    {
        Library library = Library::open(address);
        QCOMPARE(shiftText(library, rec), QStringLiteral("0"));
        QVERIFY(library.setTelemetryShift(rec, -1500));
        QVERIFY(library.setTelemetryShift(evt, 900000)); // beyond the limit: the limit
        // Another folder's file of the same name is not the library's recording.
        QCOMPARE(shiftText(library, QStringLiteral("/elsewhere/rec_141023_100000_1.mp4")),
                 QStringLiteral("none"));
        QVERIFY(!library.setTelemetryShift(QStringLiteral("/elsewhere/rec_141023_100000_1.mp4"), 100));
        QCOMPARE(shiftText(library, QStringLiteral("/card/DCIM/rec_141023_999999_1.mp4")),
                 QStringLiteral("none"));
    }
    {
        Library library = Library::open(address);
        QCOMPARE(shiftText(library, rec), QStringLiteral("-1500"));
        QCOMPARE(shiftText(library, QStringLiteral("/card/./DCIM/../DCIM/rec_141023_100000_1.mp4")),
                 QStringLiteral("-1500"));
        QCOMPARE(shiftText(library, evt), QStringLiteral("600000"));
        QCOMPARE(shiftText(library, QStringLiteral("/card/DCIM/emg_141025_100000_1.mp4")),
                 QStringLiteral("0"));
        // The library's folders where this computer mounts them.
        library.setPathMap(LibraryPathMap({{QStringLiteral("/card"), QStringLiteral("/mnt/sd")}}));
        QCOMPARE(shiftText(library, QStringLiteral("/mnt/sd/DCIM/rec_141023_100000_1.mp4")),
                 QStringLiteral("-1500"));
        QVERIFY(library.setTelemetryShift(QStringLiteral("/mnt/sd/DCIM/evt_141024_100000_1.mp4"), 0));
    }
    // The same card built (file) or added (server) again keeps the shifts.
    QCOMPARE(Library::build(address, threeEntries(), threeRecordings().reader(), BuildOptions{kVehicle, {}})
                 .recordings,
             store == Store::File ? 3 : 0);
    Library library = Library::open(address);
    QCOMPARE(shiftText(library, rec), QStringLiteral("-1500"));
    QCOMPARE(shiftText(library, evt), QStringLiteral("0"));
    QCOMPARE(library.recordingCount(), 3);
}

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
