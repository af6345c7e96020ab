#include "core/library/LibraryPathMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

// A library's folders as this computer mounts them.
class TestLibraryPathMap : public QObject {
    Q_OBJECT
private slots:
    void maps_data() {
        QTest::addColumn<QStringList>("rules"); // "FROM=TO"
        QTest::addColumn<QString>("library_path");
        QTest::addColumn<QString>("local_path");

        const QStringList fleet = {"/srv/fleet/=/mnt/fleet/"};
        QTest::newRow("under the prefix") << fleet << "/srv/fleet/bus1/DCIM/rec_1.mp4"
                                          << "/mnt/fleet/bus1/DCIM/rec_1.mp4";
        QTest::newRow("prefix without a slash") << QStringList{"/srv/fleet=/mnt/fleet"} << "/srv/fleet/a.mp4"
                                                << "/mnt/fleet/a.mp4";
        QTest::newRow("the prefix itself") << fleet << "/srv/fleet"
                                           << "/mnt/fleet";
        QTest::newRow("only whole folder names") << fleet << "/srv/fleet2/a.mp4"
                                                 << "/srv/fleet2/a.mp4";
        QTest::newRow("no rule matches") << fleet << "/home/me/a.mp4"
                                         << "/home/me/a.mp4";
        QTest::newRow("the longest rule wins")
            << QStringList{"/srv=/x", "/srv/fleet/bus1=/y"} << "/srv/fleet/bus1/a.mp4"
            << "/y/a.mp4";
        QTest::newRow("a drive") << QStringList{"/srv/fleet=Z:/"} << "/srv/fleet/bus1/a.mp4"
                                 << "Z:/bus1/a.mp4";
        QTest::newRow("no rules") << QStringList{} << "/srv/fleet/a.mp4"
                                  << "/srv/fleet/a.mp4";
    }
    void maps() {
        QFETCH(QStringList, rules);
        QFETCH(QString, library_path);
        QFETCH(QString, local_path);
        LibraryPathMap map;
        for (const QString& text : rules) {
            const std::optional<LibraryPathMap::Rule> rule = LibraryPathMap::parseRule(text);
            QVERIFY(rule);
            map.add(*rule);
        }
        QCOMPARE(map.localPath(library_path), local_path);
        // An ingest on this computer stores what the library holds.
        if (local_path != library_path)
            QCOMPARE(map.libraryPath(local_path), library_path);
    }

    void rulesThatDoNotRead_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("no equals sign") << "/srv/fleet";
        QTest::newRow("no library prefix") << "=/mnt/fleet";
        QTest::newRow("no local prefix") << "/srv/fleet=";
    }
    void rulesThatDoNotRead() {
        QFETCH(QString, text);
        QVERIFY(!LibraryPathMap::parseRule(text));
    }

    void locateSaysWhichPathItTried() {
        QTemporaryDir mount;
        QVERIFY(mount.isValid());
        QVERIFY(QDir(mount.path()).mkpath(QStringLiteral("bus1")));
        QFile file(mount.filePath(QStringLiteral("bus1/rec_1.mp4")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const LibraryPathMap map({{QStringLiteral("/srv/fleet"), mount.path()}});

        const RecordingLocation found = map.locate(QStringLiteral("/srv/fleet/bus1/rec_1.mp4"));
        QVERIFY(found.reachable);
        QCOMPARE(found.local_path, mount.filePath(QStringLiteral("bus1/rec_1.mp4")));
        QVERIFY(found.problem.isEmpty());

        const RecordingLocation missing = map.locate(QStringLiteral("/srv/fleet/bus1/rec_2.mp4"));
        QVERIFY(!missing.reachable);
        QVERIFY2(missing.problem.contains(QStringLiteral("tried %1").arg(mount.filePath("bus1/rec_2.mp4"))),
                 qPrintable(missing.problem));
        QVERIFY2(missing.problem.contains(QLatin1String("/srv/fleet/bus1/rec_2.mp4")),
                 qPrintable(missing.problem));

        const RecordingLocation unmounted = map.locate(QStringLiteral("/srv/fleet/bus9/rec_1.mp4"));
        QVERIFY(!unmounted.reachable);
        QVERIFY2(unmounted.problem.contains(QLatin1String("Is the shared folder mounted")),
                 qPrintable(unmounted.problem));
    }
};

QTEST_GUILESS_MAIN(TestLibraryPathMap)
#include "tst_library_path_map.moc"
