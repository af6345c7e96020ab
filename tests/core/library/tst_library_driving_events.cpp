/*
 * Tests that building a library keeps driving events with each recording, and that searches by
 * event kind, least strength and the user's named places find the right recordings. Every
 * data-driven test runs once on a file database and once on a PostgreSQL server. Four scripted
 * drives are turned into telemetry by a reader keyed on file name. They are built once per store,
 * cached in morning_, and reopened by every search row. initTestCase must run first: without the
 * cluster it starts, each server test skips when it asks newAddress for a library.
 */
#include "DrivingFixtures.h"
#include "LibraryFixture.h"
#include "PostgresCluster.h"

#include "core/events/DrivingEventNames.h"
#include "core/library/Library.h"
#include "core/library/server/ServerSchema.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::test;

namespace {

// Where the library under test is kept: each test holds for both stores.
enum class Store { File, Server };
// File comes first, so each case runs on the file store and then again on the server.
constexpr Store kStores[] = {Store::File, Store::Server};

// Gives the prefix of each row name, e.g. "server: harsh braking".
const char* storeName(Store store) {
    return store == Store::File ? "file" : "server";
}

// Every build takes this vehicle name; the injected search puts SQL text after it and so must
// match nothing.
const QString kVehicle = QStringLiteral("van 7");

// Home is where the drives of the fixture start or end; Work is where the first ends.
constexpr double kHomeLatitude = 52.2297;
constexpr double kHomeLongitude = 21.0122;
// Degrees of longitude per metre at Home's latitude.
constexpr double kLongitudePerMetre = 1.0 / (111320.0 * 0.61237);

NamedPlace home() {
    // The 100 is the radius in metres, the field that the small-home search sets to 5.
    return {QStringLiteral("Home"), kHomeLatitude, kHomeLongitude, 100};
}

// Four recordings of one morning, written as the sensor and the receiver would report them:
// - 08:00 leaves Home, reaches 50 km/h and brakes hard (0.6 g) about 400 m east;
// - 09:00 stands at Home for 90 s (parked);
// - 10:00 comes from 250 m west of Home, hits a pothole (1.5 g) and stops at Home;
// - 11:00 has no data at all.
QHash<QString, Telemetry> morning() {
    // Keys are bare file names; readerOf strips any directory before looking one up.
    QHash<QString, Telemetry> drives;
    drives.insert(QStringLiteral("rec_141026_080000_1.mp4"),
                  DriveScript(0, kHomeLatitude, kHomeLongitude)
                      .speedTo(50, 0.2)
                      .cruise(20)
                      .speedTo(0, 0.6)
                      .cruise(5)
                      .telemetry(SensorReadout{}));
    drives.insert(QStringLiteral("rec_141026_090000_1.mp4"),
                  DriveScript(0, kHomeLatitude, kHomeLongitude).cruise(90).telemetry(SensorReadout{}));
    drives.insert(QStringLiteral("rec_141026_100000_1.mp4"),
                  DriveScript(50, kHomeLatitude, kHomeLongitude - 250 * kLongitudePerMetre)
                      .cruise(5)
                      .bump(1.5)
                      .cruise(10)
                      .speedTo(0, 0.2)
                      .cruise(3)
                      .telemetry(SensorReadout{}));
    // An empty Telemetry has no fixes and no samples, so this recording cannot start, end or stand
    // anywhere.
    drives.insert(QStringLiteral("rec_141026_110000_1.mp4"), Telemetry{});
    return drives;
}

// Where the first drive ends: Work.
NamedPlace work() {
    // Builds the whole morning again and takes the last fix of the 08:00 drive, so Work moves
    // whenever that script changes. The script must yield at least one fix.
    const Telemetry& drive = morning().value(QStringLiteral("rec_141026_080000_1.mp4"));
    const GpsFix& last = drive.fixes.back();
    return {QStringLiteral("Work"), last.latitude_deg, last.longitude_deg, 50};
}

// The hash is captured by value, so the reader stays valid after the temporary from morning() is
// gone. section('/', -1) keeps the text after the last slash. A name that is not in the hash reads
// as empty telemetry.
SampleRecordReader readerOf(const QHash<QString, Telemetry>& drives) {
    return [drives](const QString& path) {
        SampleRecords records;
        records.telemetry = drives.value(path.section(QLatin1Char('/'), -1));
        return records;
    };
}

QList<BuildEntry> morningEntries() {
    QList<BuildEntry> entries;
    // hour * 10000 padded to six digits gives 8 -> "080000", the same file names as the keys of
    // morning(). Each entry is stamped at that hour.
    for (int hour = 8; hour <= 11; ++hour)
        entries << entry(QStringLiteral("rec_141026_%1_1.mp4").arg(hour * 10000, 6, 10, QLatin1Char('0')),
                         QDateTime(QDate(2014, 10, 26), QTime(hour, 0)));
    return entries;
}

// "08 harsh-braking=1": the hour of each recording and the events the library keeps for it
// ("08 -" where it keeps none).
QStringList hoursAndEvents(const QList<LibraryRecording>& recordings) {
    QStringList lines;
    for (const LibraryRecording& recording : recordings) {
        QStringList kinds;
        // No event_counts means the build kept no events, which is shown as "-". Present counts
        // with nothing above zero leave only "11 ".
        if (recording.event_counts)
            for (const DrivingEventKind kind : DrivingEventNames::allKinds())
                if (recording.event_counts->of(kind) > 0)
                    kinds << QStringLiteral("%1=%2")
                                 .arg(DrivingEventNames::kindName(kind))
                                 .arg(recording.event_counts->of(kind));
        // "rec_141026_" is 11 characters long, so mid(11, 2) is the hour, e.g. "08".
        lines << recording.fname.mid(11, 2) + QLatin1Char(' ') +
                     (recording.event_counts ? kinds.join(QLatin1Char(',')) : QStringLiteral("-"));
    }
    // Sorting makes the comparison independent of the order a search returns.
    lines.sort();
    return lines;
}

// Only fixed texts from the data functions come here, so text that fails to parse stops the whole
// run.
QList<SearchEventCondition> events(const QString& text) {
    QString error;
    const std::optional<QList<SearchEventCondition>> parsed = SearchEventCondition::parseList(text, &error);
    if (!parsed)
        qFatal("%s", qPrintable(error));
    return *parsed;
}

} // namespace

// Lets QTest::addColumn and QFETCH hold Store and SearchCriteria values.
Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(trevano::SearchCriteria)

// The driving events a build keeps with each recording and the searches by event and by
// the user's named places, in both stores.
class TestLibraryDrivingEvents : public QObject {
    Q_OBJECT
private:
    // The library of the morning in the store; skips when the store is a server and no
    // PostgreSQL is installed.
    QString morningLibrary(Store store);
    // For a file store this is a path in dir_. For a server it creates the database and returns
    // its URL; a failed creation is only logged.
    QString newAddress(Store store, const QString& name);

private slots:
    void initTestCase();
    void parseEventConditions_data();
    void parseEventConditions();
    void search_data();
    void search();
    void buildWithoutEventsIsSaid_data();
    void buildWithoutEventsIsSaid();
    void serverRecordingsAddedBeforeEventsGetThemOnTheNextIndex();

private:
    QTemporaryDir dir_;
    // Left null when PostgreSQL is not installed.
    std::unique_ptr<PostgresCluster> cluster_;
    // Caches the address per store, so the morning is built at most once per store across all
    // search rows.
    QHash<Store, QString> morning_;
};

void TestLibraryDrivingEvents::initTestCase() {
    QVERIFY(dir_.isValid());
    // Not having PostgreSQL does not fail the test case; the server rows skip later instead.
    if (!PostgresCluster::available())
        return;
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
}

QString TestLibraryDrivingEvents::newAddress(Store store, const QString& name) {
    if (store == Store::File)
        return dir_.filePath(name + QStringLiteral(".db"));
    if (!cluster_)
        QTest::qSkip(qPrintable(PostgresCluster::missingReason()), __FILE__, __LINE__);
    const QString failed = cluster_->createDatabase(name);
    if (!failed.isEmpty())
        qWarning("database %s not made: %s", qPrintable(name), qPrintable(failed));
    return cluster_->url(name);
}

QString TestLibraryDrivingEvents::morningLibrary(Store store) {
    if (morning_.contains(store))
        return morning_.value(store);
    const QString address = newAddress(store, QStringLiteral("morning"));
    // Guards against an empty address.
    if (address.isEmpty())
        return {};
    const BuildResult built =
        Library::build(address, morningEntries(), readerOf(morning()), BuildOptions{kVehicle, {}});
    // A short build only warns; the search rows then fail on their own expected lists.
    if (built.recordings != 4)
        qWarning("%d of 4 recordings added", built.recordings);
    morning_.insert(store, address);
    return address;
}

void TestLibraryDrivingEvents::parseEventConditions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // listText of what was read, or the error
    QTest::newRow("one kind") << "harsh-braking" << "harsh-braking";
    QTest::newRow("with a minimum in g") << "harsh-braking:0.45" << "harsh-braking:0.45";
    // The "g" unit is accepted and dropped when the condition is read back.
    QTest::newRow("unit given") << "jolt:1.2g" << "jolt:1.2";
    // Blanks are trimmed, kinds are lower-cased and the "s" unit is dropped.
    QTest::newRow("several, any case, blanks") << " Jolt , stop:120s,gps-lost" << "jolt,stop:120,gps-lost";
    QTest::newRow("speeding in km/h") << "speeding:130" << "speeding:130";
    // Speeds are kept in km/h: 50 mph × 1.609344 = 80.4672.
    QTest::newRow("speeding in mph") << "speeding:50mph" << "speeding:80.4672";
    QTest::newRow("unknown kind")
        << "braking"
        << "'braking' is not a kind of event (harsh-braking, harsh-acceleration, sharp-turn-left, "
           "sharp-turn-right, jolt, speeding, stop, gps-lost)";
    QTest::newRow("empty") << ""
                           << "'' is not a kind of event (harsh-braking, harsh-acceleration, sharp-turn-left, "
                              "sharp-turn-right, jolt, speeding, stop, gps-lost)";
    QTest::newRow("not a number") << "jolt:big" << "the least jolt must be a number of g, not 'big'";
    QTest::newRow("negative") << "jolt:-1" << "the least jolt must be a number of g, not '-1'";
    // Each kind checks its own unit, so a speed is refused where g is expected.
    QTest::newRow("a speed for g") << "harsh-braking:3mph"
                                   << "the least harsh-braking must be a number of g, not '3mph'";
    QTest::newRow("g for seconds") << "stop:2g" << "the least stop must be a number of seconds, not '2g'";
}

void TestLibraryDrivingEvents::parseEventConditions() {
    QFETCH(QString, text);
    QFETCH(QString, read);
    QString error;
    const std::optional<QList<SearchEventCondition>> parsed = SearchEventCondition::parseList(text, &error);
    // Either read-back text or the error message, so a single column covers both outcomes.
    QCOMPARE(parsed ? SearchEventCondition::listText(*parsed) : error, read);
}

void TestLibraryDrivingEvents::search_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QStringList>("found");

    // Built once here and repeated for each store below.
    QList<std::tuple<const char*, SearchCriteria, QStringList>> cases;
    // Every recording comes with its events by kind; one without data has none.
    cases.append({"no condition", SearchCriteria{},
                  {"08 harsh-braking=1", "09 stop=1", "10 jolt=1", "11 "}});
    SearchCriteria braking;
    braking.events = events(QStringLiteral("harsh-braking"));
    cases.append({"harsh braking", braking, {"08 harsh-braking=1"}});
    SearchCriteria strong_braking;
    strong_braking.events = events(QStringLiteral("harsh-braking:0.5"));
    // The 0.6 g braking of 08:00 passes 0.5 g but not the 0.8 g case below.
    cases.append({"braking of 0.5 g or more", strong_braking, {"08 harsh-braking=1"}});
    SearchCriteria harder_braking;
    harder_braking.events = events(QStringLiteral("harsh-braking:0.8"));
    cases.append({"braking of 0.8 g or more", harder_braking, {}});
    SearchCriteria either;
    either.events = events(QStringLiteral("jolt,harsh-braking:0.5"));
    // A list of conditions matches a recording that meets any one of them.
    cases.append({"a jolt or braking", either, {"08 harsh-braking=1", "10 jolt=1"}});
    SearchCriteria long_stop;
    long_stop.events = events(QStringLiteral("stop:80"));
    // The 90 s stand at 09:00 is 80 s or more.
    cases.append({"a stop of 80 s or more", long_stop, {"09 stop=1"}});
    SearchCriteria speeding;
    speeding.events = events(QStringLiteral("speeding"));
    // No recording of the morning has a speeding count, although 08:00 reaches 50 km/h.
    cases.append({"speeding, which is off", speeding, {}});
    SearchCriteria injected;
    injected.events = events(QStringLiteral("jolt:0.1"));
    // The name must match as a plain value; jolt:0.1 alone would find 10:00.
    injected.vehicles = {QStringLiteral("van 7' or 1=1 --")};
    cases.append({"a vehicle name that is not SQL", injected, {}});

    SearchCriteria at_home;
    at_home.starts_or_ends_at = home();
    // 10:00 starts 250 m west, outside the 100 m radius, but ends at Home. 11:00 has no fixes and
    // drops out.
    cases.append({"starts or ends at Home", at_home, {"08 harsh-braking=1", "09 stop=1", "10 jolt=1"}});
    SearchCriteria at_work;
    at_work.starts_or_ends_at = work();
    // Only 08:00 ends at its last fix; the others stay near Home, about 400 m away, beyond Work's
    // 50 m radius.
    cases.append({"starts or ends at Work", at_work, {"08 harsh-braking=1"}});
    SearchCriteria not_parked;
    not_parked.not_parked_at = {home()};
    // 09:00 stands at Home the whole time and drops out. 11:00 stays in, since no fix places it
    // anywhere.
    cases.append({"not parked at Home", not_parked, {"08 harsh-braking=1", "10 jolt=1", "11 "}});
    SearchCriteria not_parked_anywhere = not_parked;
    not_parked_anywhere.not_parked_at << work();
    // Adding Work to the list leaves the result unchanged.
    cases.append({"not parked at Home nor Work", not_parked_anywhere,
                  {"08 harsh-braking=1", "10 jolt=1", "11 "}});
    SearchCriteria small_home = at_home;
    small_home.starts_or_ends_at->radius_m = 5; // the 10:00 drive stops about 7 m past Home
    // 10:00 drops out, but the drives that start at Home's exact point stay.
    cases.append({"starts or ends within 5 m of Home", small_home, {"08 harsh-braking=1", "09 stop=1"}});
    SearchCriteria jolt_not_parked = not_parked;
    jolt_not_parked.events = events(QStringLiteral("jolt"));
    // Event and place conditions both apply: the jolt of 10:00 counts, and that drive is not
    // parked at Home.
    cases.append({"a jolt, not parked at Home", jolt_not_parked, {"10 jolt=1"}});

    for (const Store store : kStores)
        for (const auto& [name, criteria, found] : cases)
            QTest::addRow("%s: %s", storeName(store), name) << store << criteria << found;
}

void TestLibraryDrivingEvents::search() {
    QFETCH(Store, store);
    QFETCH(SearchCriteria, criteria);
    QFETCH(QStringList, found);
    // For a server without PostgreSQL, morningLibrary skips the row.
    Library library = Library::open(morningLibrary(store));
    QCOMPARE(hoursAndEvents(library.search(criteria)), found);
}

void TestLibraryDrivingEvents::buildWithoutEventsIsSaid_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

// A library whose build looked for no events keeps none: its recordings say so, and a
// search by event is refused in words (the file) or finds nothing (a server, which may
// hold recordings of both kinds).
void TestLibraryDrivingEvents::buildWithoutEventsIsSaid() {
    QFETCH(Store, store);
    const QString address = newAddress(store, QStringLiteral("without_events"));
    BuildOptions options{kVehicle, {}};
    // Clearing the optional turns event detection off for this build.
    options.event_detection.reset();
    QCOMPARE(Library::build(address, morningEntries(), readerOf(morning()), options).recordings, 4);
    Library library = Library::open(address);
    // Every recording shows "-", 11:00 included, since no counts were kept at all.
    QCOMPARE(hoursAndEvents(library.allRecordings()), QStringList({"08 -", "09 -", "10 -", "11 -"}));
    SearchCriteria jolt;
    jolt.events = events(QStringLiteral("jolt"));
    // The server store returns an empty result instead of refusing the search.
    if (store == Store::Server) {
        QCOMPARE(library.search(jolt).size(), 0);
        return;
    }
    try {
        library.search(jolt);
        QFAIL("a search by event in a library without events");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String("kept no driving events")), qPrintable(error.message()));
    }
}

// Recordings a server library took before it kept events are read again when their card
// is indexed again: their events are added, nothing is doubled, and a second index adds
// nothing.
void TestLibraryDrivingEvents::serverRecordingsAddedBeforeEventsGetThemOnTheNextIndex() {
    const QString address = newAddress(Store::Server, QStringLiteral("before_events"));
    BuildOptions without{kVehicle, {}};
    without.event_detection.reset();
    // Clearing detection in the first build gives four recordings without events.
    QCOMPARE(Library::build(address, morningEntries(), readerOf(morning()), without).recordings, 4);
    const BuildResult again =
        Library::build(address, morningEntries(), readerOf(morning()), BuildOptions{kVehicle, {}});
    QCOMPARE(again.recordings, 4);
    // The second build, with events on, replaces all four recordings rather than adding new ones.
    QCOMPARE(again.replaced, 4);
    QCOMPARE(hoursAndEvents(Library::open(address).allRecordings()),
             QStringList({"08 harsh-braking=1", "09 stop=1", "10 jolt=1", "11 "}));
    // The fixes table holds as many rows as the recordings claim, so reading the recordings again
    // left no duplicate fixes.
    QCOMPARE(cluster_->count(QStringLiteral("before_events"), QStringLiteral("select count(*) from trevano.fixes")),
             cluster_->count(QStringLiteral("before_events"),
                             QStringLiteral("select sum(fix_count) from trevano.recordings")));
    const BuildResult third =
        Library::build(address, morningEntries(), readerOf(morning()), BuildOptions{kVehicle, {}});
    // The third build finds every recording already in the library and adds nothing.
    QCOMPARE(third.recordings, 0);
    QCOMPARE(third.already_in_library, 4);
    // Three events in total: one each for 08:00, 09:00 and 10:00, not doubled by the repeated
    // builds.
    QCOMPARE(cluster_->count(QStringLiteral("before_events"),
                             QStringLiteral("select count(*) from trevano.driving_events")),
             qint64(3));
}

QTEST_GUILESS_MAIN(TestLibraryDrivingEvents)
#include "tst_library_driving_events.moc"
