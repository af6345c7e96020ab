// Named places: what a place may be, which place a point lies in, the file they are kept
// in (names of any characters kept exactly, damaged files never overwritten, failed saves
// leaving the old file), and where a recording starts and ends.

#include "core/library/AtomicFile.h"
#include "core/places/NamedPlaceStore.h"
#include "core/places/RecordingPlaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using namespace trevano;

namespace {

NamedPlace place(const QString& name, double latitude, double longitude, double radius_m) {
    return {name, latitude, longitude, radius_m};
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

GpsFix fixAt(std::uint32_t time_ms, double latitude, double longitude,
             FixValidity validity = FixValidity::Valid) {
    GpsFix fix;
    fix.time_ms = time_ms;
    fix.latitude_deg = latitude;
    fix.longitude_deg = longitude;
    fix.validity = validity;
    return fix;
}

// Names a user may type: markup, quotes, commas, other scripts, controls and a bidirectional
// override; all are kept and compared as they are.
const QStringList kUnusualNames{
    QStringLiteral("<b>Home</b> & \"garden\""),
    QStringLiteral("Dépôt, Nord"),
    QStringLiteral("駐車場"),
    QStringLiteral("line\nbreak"),
    QStringLiteral("\u202Eevil"),
    QStringLiteral("--not-an-option"),
    QStringLiteral("'; drop table places; --"),
};

} // namespace

Q_DECLARE_METATYPE(NamedPlace)
Q_DECLARE_METATYPE(std::vector<GpsFix>)

class TestNamedPlaces : public QObject {
    Q_OBJECT

private slots:
    void adding_data() {
        QTest::addColumn<NamedPlace>("candidate");
        QTest::addColumn<QString>("problem");
        QTest::newRow("home") << place("Home", 52.2297, 21.0122, 150) << QString();
        QTest::newRow("trimmed name taken, other case")
            << place("  depot ", 1, 1, 10) << QStringLiteral("there is already a place named \"Depot\"");
        QTest::newRow("no name") << place("   ", 1, 1, 10) << QStringLiteral("a place needs a name");
        QTest::newRow("long name") << place(QString(201, QLatin1Char('x')), 1, 1, 10)
                                   << QStringLiteral("a place's name may be at most 200 characters long");
        QTest::newRow("latitude 91")
            << place("North", 91, 0, 10)
            << QStringLiteral(
                   "a place's centre needs a latitude from -90 to 90 and a longitude from -180 to 180");
        QTest::newRow("longitude not a number")
            << place("Nowhere", 0, std::nan(""), 10)
            << QStringLiteral(
                   "a place's centre needs a latitude from -90 to 90 and a longitude from -180 to 180");
        QTest::newRow("radius 0") << place("Dot", 1, 1, 0)
                                  << QStringLiteral("a place's radius must be from 1 to 100000 m");
        QTest::newRow("radius 200 km") << place("Country", 1, 1, 200000)
                                       << QStringLiteral("a place's radius must be from 1 to 100000 m");
        QTest::newRow("radius infinite")
            << place("All", 1, 1, INFINITY) << QStringLiteral("a place's radius must be from 1 to 100000 m");
        QTest::newRow("south-west, 100 km") << place("Cape", -33.9249, -18.4241, 100000) << QString();
    }
    void adding() {
        QFETCH(NamedPlace, candidate);
        QFETCH(QString, problem);
        NamedPlaces places;
        QCOMPARE(places.add(place("Depot", 50.0, 19.9, 400)), QString());
        QCOMPARE(places.add(candidate), problem);
        QCOMPARE(places.places().size(), std::size_t(problem.isEmpty() ? 2 : 1));
        if (problem.isEmpty())
            QCOMPARE(places.places().back().name, candidate.name.trimmed());
    }

    // Editing a place: it keeps its row; a name may change its case but not become another's.
    void replacing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<NamedPlace>("changed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("moved and widened") << "home" << place("Home", 52.3, 21.1, 900) << QString();
        QTest::newRow("renamed") << "Home" << place(" House ", 52.2, 21.0, 150) << QString();
        QTest::newRow("same name, other case") << "Home" << place("HOME", 52.2, 21.0, 150) << QString();
        QTest::newRow("another's name") << "Home" << place("depot", 52.2, 21.0, 150)
                                        << QStringLiteral("there is already a place named \"Depot\"");
        QTest::newRow("no such place")
            << "Work" << place("Work", 52.2, 21.0, 150) << QStringLiteral("there is no place named \"Work\"");
        QTest::newRow("radius 0") << "Home" << place("Home", 52.2, 21.0, 0)
                                  << QStringLiteral("a place's radius must be from 1 to 100000 m");
    }
    void replacing() {
        QFETCH(QString, name);
        QFETCH(NamedPlace, changed);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const NamedPlaceStore store(dir.filePath(QStringLiteral("places.json")));
        QCOMPARE(store.add(place("Home", 52.2, 21.0, 150)), QString());
        QCOMPARE(store.add(place("Depot", 50.0, 19.9, 400)), QString());
        const QByteArray before = contents(store.path());
        QCOMPARE(store.replace(name, changed), problem);
        const NamedPlacesLoad loaded = store.load();
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.places.places().size(), std::size_t(2));
        if (!problem.isEmpty()) {
            QCOMPARE(contents(store.path()), before);
            return;
        }
        changed.name = changed.name.trimmed();
        QCOMPARE(loaded.places.places().front(), changed);
        QCOMPARE(loaded.places.places().back().name, QStringLiteral("Depot"));
    }

    void placeAt_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("expected");
        // Home (300 m) lies inside Town (5 km); Work is 10 km east.
        QTest::newRow("home's centre") << 52.2297 << 21.0122 << QStringLiteral("Home");
        QTest::newRow("200 m north of home") << 52.2297 + 200 / 111195.0 << 21.0122 << QStringLiteral("Home");
        QTest::newRow("400 m north: town") << 52.2297 + 400 / 111195.0 << 21.0122 << QStringLiteral("Town");
        QTest::newRow("work") << 52.2297 << 21.16 << QStringLiteral("Work");
        QTest::newRow("nowhere named") << 52.5 << 21.0122 << QString();
        QTest::newRow("off the globe") << 95.0 << 21.0 << QString();
    }
    void placeAt() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, expected);
        NamedPlaces places;
        QCOMPARE(places.add(place("Town", 52.2297, 21.0122, 5000)), QString());
        QCOMPARE(places.add(place("Home", 52.2297, 21.0122, 300)), QString());
        QCOMPARE(places.add(place("Work", 52.2297, 21.16, 500)), QString());
        const NamedPlace* found = places.placeAt(latitude, longitude);
        QCOMPARE(found ? found->name : QString(), expected);
    }

    void namesAreKeptExactly() {
        QTemporaryDir dir;
        const NamedPlaceStore store(dir.filePath(QStringLiteral("config/Trevano/places.json")));
        for (int i = 0; i < kUnusualNames.size(); ++i)
            QCOMPARE(store.add(place(kUnusualNames[i], 10 + i, 20 - i, 100 + i)), QString());
        const NamedPlacesLoad loaded = store.load();
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(int(loaded.places.places().size()), kUnusualNames.size());
        for (int i = 0; i < kUnusualNames.size(); ++i) {
            const NamedPlace& p = loaded.places.places()[std::size_t(i)];
            QCOMPARE(p.name, kUnusualNames[i]);
            QCOMPARE(p.latitude_deg, 10.0 + i);
            QCOMPARE(p.longitude_deg, 20.0 - i);
            QCOMPARE(p.radius_m, 100.0 + i);
        }
        QCOMPARE(store.remove(QStringLiteral("駐車場")), QString());
        QCOMPARE(store.remove(QStringLiteral("駐車場")),
                 QStringLiteral("there is no place named \"駐車場\""));
        QCOMPARE(int(store.load().places.places().size()), kUnusualNames.size() - 1);
        // A name that ends a line cannot start another in a message.
        QCOMPARE(store.add(place(QStringLiteral("LINE\nBREAK"), 1, 1, 10)),
                 QStringLiteral("there is already a place named \"line\\u000Abreak\""));
    }

    void aMissingFileIsNoPlaces() {
        QTemporaryDir dir;
        const NamedPlacesLoad loaded = NamedPlaceStore(dir.filePath(QStringLiteral("places.json"))).load();
        QVERIFY(loaded.ok());
        QVERIFY(loaded.places.empty());
    }

    // A file that does not read is reported and never overwritten by a change.
    void damagedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"places\": [")
                                  << QStringLiteral("it is not a list of places (");
        QTest::newRow("no list") << QByteArray("{\"home\": 1}")
                                 << QStringLiteral("it is not a list of places (no \"places\" array)");
        QTest::newRow("a place without a radius")
            << QByteArray(R"({"places":[{"name":"Home","latitude":1,"longitude":2}]})")
            << QStringLiteral(
                   "place 1 of the list does not read: a place's radius must be from 1 to 100000 m");
        QTest::newRow("a name twice")
            << QByteArray(R"({"places":[{"name":"A","latitude":1,"longitude":2,"radius_m":5},)"
                          R"({"name":"a","latitude":1,"longitude":2,"radius_m":5}]})")
            << QStringLiteral("place 2 of the list does not read: there is already a place named \"A\"");
        QTest::newRow("huge") << QByteArray(NamedPlaceStore::kLargestFileBytes + 1, ' ')
                              << QStringLiteral("it is too large to be a list of places");
    }
    void damagedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("places.json"));
        QVERIFY(write(path, bytes));
        const NamedPlaceStore store(path);
        const NamedPlacesLoad loaded = store.load();
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.startsWith(QStringLiteral("cannot read %1: ").arg(path) + reason),
                 qPrintable(loaded.error));
        QCOMPARE(store.add(place("Work", 1, 1, 10)), loaded.error);
        QCOMPARE(store.remove(QStringLiteral("A")), loaded.error);
        QCOMPARE(store.replace(QStringLiteral("A"), place("A", 1, 1, 10)), loaded.error);
        QCOMPARE(contents(path), bytes);
    }

    void aFifoIsNotRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("places.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const NamedPlacesLoad loaded = NamedPlaceStore(path).load();
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.startsWith(QStringLiteral("cannot read %1: ").arg(path)),
                 qPrintable(loaded.error));
    }

    // A save that fails leaves the list as it was and names the file and the reason.
    void aFailedSaveKeepsTheOldList() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("places.json"));
        const NamedPlaceStore store(path);
        QCOMPARE(store.add(place("Home", 1, 1, 10)), QString());
        const QByteArray before = contents(path);
        AtomicFile::failWritesForTesting(ENOSPC, 10);
        const QString failure = store.add(place("Work", 2, 2, 10));
        AtomicFile::failWritesForTesting(0);
        QCOMPARE(failure, QStringLiteral("cannot save %1: the disk is full").arg(path));
        QCOMPARE(contents(path), before);
        QCOMPARE(store.load().places.places().size(), std::size_t(1));
    }

    void recordingEnds_data() {
        QTest::addColumn<std::vector<GpsFix>>("fixes");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        const double home_lat = 52.2297, home_lon = 21.0122, work_lat = 52.2297, work_lon = 21.16;
        QTest::newRow("home to work")
            << std::vector<GpsFix>{fixAt(0, home_lat, home_lon), fixAt(1000, 52.23, 21.08),
                                   fixAt(2000, work_lat, work_lon)}
            << QStringLiteral("Home") << QStringLiteral("Work");
        QTest::newRow("parked at home")
            << std::vector<GpsFix>{fixAt(0, home_lat, home_lon), fixAt(60000, home_lat + 1e-5, home_lon)}
            << QStringLiteral("Home") << QStringLiteral("Home");
        QTest::newRow("the first valid fix counts")
            << std::vector<GpsFix>{fixAt(0, work_lat, work_lon, FixValidity::NotValid),
                                   fixAt(1000, home_lat, home_lon), fixAt(2000, 52.5, 21.5),
                                   fixAt(3000, 0, 0, FixValidity::NotValid)}
            << QStringLiteral("Home") << QString();
        QTest::newRow("no valid fix")
            << std::vector<GpsFix>{fixAt(0, home_lat, home_lon, FixValidity::NotValid)} << QString()
            << QString();
        QTest::newRow("no fix") << std::vector<GpsFix>{} << QString() << QString();
    }
    void recordingEnds() {
        QFETCH(std::vector<GpsFix>, fixes);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        NamedPlaces places;
        QCOMPARE(places.add(place("Home", 52.2297, 21.0122, 200)), QString());
        QCOMPARE(places.add(place("Work", 52.2297, 21.16, 200)), QString());
        const RecordingPlaces at = RecordingPlaces::of(fixes, places);
        QCOMPARE(at.starts_at ? at.starts_at->name : QString(), starts);
        QCOMPARE(at.ends_at ? at.ends_at->name : QString(), ends);
        QCOMPARE(at.staysAt(QStringLiteral("home")), starts == "Home" && ends == "Home");
        QCOMPARE(at.startsOrEndsAt(QStringLiteral("WORK")), starts == "Work" || ends == "Work");
    }
};

QTEST_GUILESS_MAIN(TestNamedPlaces)
#include "tst_named_places.moc"
