// trevano-cli search --event, --starts-or-ends-at and --not-parked-at on a card indexed into
// a file and into a server library: the events the index found, the user's named places
// (trevano-cli places) and the words for what cannot be searched.

#include "CliRun.h"
#include "DriveRecordings.h"
#include "PostgresCluster.h"

#include "core/recording/MediaLibraryLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using test::DriveScript;

namespace {

// Both drives start at these coordinates, and Home is added here, so both recordings begin inside
// that place.
constexpr double kHomeLatitude = 52.2297;
constexpr double kHomeLongitude = 21.0122;

} // namespace

// The card and both libraries are built once in initTestCase and shared by every test. The server
// library stays empty when no PostgreSQL cluster can be started, and search then skips its rows.
class TestCliEventSearch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Held for the whole run so the server library stays reachable by later tests; null when
    // PostgreSQL is not available.
    std::unique_ptr<test::PostgresCluster> m_cluster;
    QString m_card;
    QString m_file_library;
    QString m_server_library;
    test::CliOptions m_options; // the user's configuration folder is the test's

    // Every command gets m_options, so the places and preferences it reads and writes are those of
    // the test's own configuration folder.
    test::CliOutput cli(const QStringList& arguments) const {
        return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, m_options);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        // Points the command's configuration folder into the temporary directory: `places add` and
        // the preferences written later never touch the user's own.
        m_options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_card = m_dir.filePath(QStringLiteral("card/DCIM"));
        QVERIFY(QDir().mkpath(m_card));
        // Leaves home and brakes hard about 400 m east; stands at home for 90 s.
        test::writeDriveRecording(QDir(m_card).filePath(QStringLiteral("rec_231114_221320_1.mp4")),
                   DriveScript(0, kHomeLatitude, kHomeLongitude).speedTo(50, 0.2).cruise(20).speedTo(0, 0.6).cruise(5));
        test::writeDriveRecording(QDir(m_card).filePath(QStringLiteral("rec_231114_230000_1.mp4")),
                   DriveScript(0, kHomeLatitude, kHomeLongitude).cruise(90));
        // The place is added as "Home", yet the search rows ask for both "home" and "Home" and
        // expect a match, so names are matched without regard to case.
        QCOMPARE(cli({"places", "add", "Home", "52.2297,21.0122", "100"}).exit_code, 0);

        m_file_library = m_dir.filePath(QStringLiteral("blackbox.db"));
        test::CliOutput run = cli({"index", m_card, "--db", m_file_library});
        QVERIFY2(run.exit_code == 0, run.err.constData());
        // Two events: the hard braking in the first recording and the stop in the second, as the
        // search rows expect.
        QVERIFY2(run.out.contains("driving events: 2\n"), run.out.constData());
        // Without PostgreSQL only the file library exists; m_server_library stays empty, which is
        // what search checks before skipping.
        if (!test::PostgresCluster::available())
            return;
        m_cluster = std::make_unique<test::PostgresCluster>();
        QVERIFY2(m_cluster->ok(), qPrintable(m_cluster->error()));
        QCOMPARE(m_cluster->createDatabase(QStringLiteral("fleet")), QString());
        m_server_library = m_cluster->url(QStringLiteral("fleet"));
        // With --vehicle, each server result line starts with the vehicle name, which is why
        // search reads the path from the second field there.
        run = cli({"index", m_card, "--db", m_server_library, "--vehicle", "van 7"});
        QVERIFY2(run.exit_code == 0, run.err.constData());
        QVERIFY2(run.out.contains("driving events: 2\n"), run.out.constData());
    }

    // index finds the events with the thresholds the user set in the viewer.
    void indexTakesTheUsersThresholds() {
        const QString config = m_options.environment.value(QStringLiteral("XDG_CONFIG_HOME"));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Trevano")));
        QFile preferences(config + QStringLiteral("/Trevano/Trevano.conf"));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        // Raises the braking threshold to 0.7 g, above the drive's braking, so indexing keeps only
        // the stop.
        preferences.write("[events]\nharsh_braking_g=0.7\n");
        preferences.close();
        const QString library = m_dir.filePath(QStringLiteral("strict.db"));
        const test::CliOutput run = cli({"index", m_card, "--db", library});
        // Removed before any check can fail, so the stricter threshold never reaches the commands
        // of the tests that follow.
        QFile::remove(preferences.fileName());
        QVERIFY2(run.exit_code == 0, run.err.constData());
        QVERIFY2(run.out.contains("driving events: 1\n"), run.out.constData()); // the stop alone
        // Zero lines: the library indexed with the user's threshold holds no braking at all.
        QCOMPARE(cli({"search", "--db", library, "--event", "harsh-braking"}).lines.size(), 0);
    }

    // Every row is added twice, once per store, with tags such as "file: harsh braking" and
    // "server: harsh braking".
    void search_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("printed"); // the recordings' times and what follows the path, or stderr's words
        for (const char* store : {"file", "server"}) {
            // Starts a row named after the store and the case, and puts the store in its first
            // column; the caller appends the rest.
            const auto row = [store](const char* name) -> QTestData& { return QTest::addRow("%s: %s", store, name) << QString::fromLatin1(store); };
            row("harsh braking") << QStringList{"--event", "harsh-braking"} << 0 << "221320 harsh-braking=1";
            // A threshold of 0.8 is above the braking the drive holds, so nothing matches and
            // nothing is printed.
            row("braking of 0.8 g") << QStringList{"--event", "harsh-braking:0.8"} << 0 << "";
            // Kinds separated by a comma are alternatives: either recording matches, each with its
            // own event count.
            row("braking or a stop") << QStringList{"--event", "stop,harsh-braking:0.4"} << 0
                                     << "221320 harsh-braking=1|230000 stop=1";
            row("starts or ends at home") << QStringList{"--starts-or-ends-at", "home"} << 0 << "221320|230000";
            // Only the first recording leaves home. The second stands there throughout, so it
            // counts as parked and is left out.
            row("not parked at home") << QStringList{"--not-parked-at", "Home"} << 0 << "221320";
            // An unknown place or kind is a usage error, exit code 2, with the reason on stderr.
            row("a place not named") << QStringList{"--not-parked-at", "Depot"} << 2
                                     << "--not-parked-at: no place is named 'Depot'";
            row("a kind not known") << QStringList{"--event", "crash"} << 2 << "'crash' is not a kind of event";
        }
    }

    void search() {
        QFETCH(QString, store);
        QFETCH(QStringList, conditions);
        QFETCH(int, exit_code);
        QFETCH(QString, printed);
        const QString library = store == QLatin1String("file") ? m_file_library : m_server_library;
        // Only the server library can be empty, and only when no cluster was started.
        if (library.isEmpty())
            QSKIP(qPrintable(test::PostgresCluster::missingReason()));
        const test::CliOutput run = cli(QStringList{"search", "--db", library} + conditions);
        QCOMPARE(run.exit_code, exit_code);
        if (exit_code != 0) {
            QVERIFY2(run.err.contains(printed.toUtf8()), run.err.constData());
            return;
        }
        // A line: the name (file) or vehicle, path and start (server); then, with --event,
        // a tab and the events by kind.
        QStringList found;
        for (const QByteArray& line : run.lines) {
            const QList<QByteArray> fields = line.split('\t');
            const int name = store == QLatin1String("file") ? 0 : 1;
            // Keeps six characters from position 11 of the file name: "rec_231114_221320_1.mp4"
            // gives "221320", which makes the expected text independent of folders.
            QString text = QString::fromUtf8(fields.value(name)).section(QLatin1Char('/'), -1).mid(11, 6);
            // An extra field means the events column is there. A file line is path then events
            // (more than 1 field); a server line is vehicle, path and start then events (more than
            // 3 fields).
            if (fields.size() > name + (store == QLatin1String("file") ? 1 : 2))
                text += QLatin1Char(' ') + QString::fromUtf8(fields.last());
            found << text;
        }
        // Sorted so that the order in which the command prints its results does not matter.
        found.sort();
        QCOMPARE(found.join(QLatin1Char('|')), printed);
    }
};

QTEST_GUILESS_MAIN(TestCliEventSearch)
#include "tst_cli_event_search.moc"
