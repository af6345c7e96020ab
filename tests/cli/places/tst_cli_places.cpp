// trevano-cli places list|add|remove: the named places kept in the user's configuration
// folder (here a temporary one), names of any characters printed as text, and the exit
// codes of mistakes.

#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

struct Step {
    QStringList arguments; // after "places"
    int exit_code = 0;
};

test::CliOutput places(const QString& config_home, const QStringList& arguments) {
    test::CliOptions options;
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH),
                             QStringList{QStringLiteral("places")} + arguments, options);
}

QString placesFile(const QString& config_home) {
    return config_home + QStringLiteral("/Trevano/places.json");
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestCliPlaces : public QObject {
    Q_OBJECT

private slots:
    void table_data() {
        QTest::addColumn<QList<Step>>("before"); // run first, each with its exit code
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QList<QByteArray>>("out");
        QTest::addColumn<QString>("message"); // a part of stderr; empty: nothing there

        const Step home{{"add", "Home", "52.2297,21.0122", "150"}, 0};
        QTest::newRow("no places") << QList<Step>{} << QStringList{"list"} << 0 << QList<QByteArray>{}
                                   << QString();
        QTest::newRow("add") << QList<Step>{} << QStringList{"add", "Home", "52.2297,21.0122", "150"} << 0
                             << QList<QByteArray>{"added Home"} << QString();
        QTest::newRow("list") << QList<Step>{home, {{"add", "Work", "-33.8688, 151.2093", "75.5"}, 0}}
                              << QStringList{"list"} << 0
                              << QList<QByteArray>{"name,latitude,longitude,radius_m",
                                                   "Home,52.2297000,21.0122000,150.0",
                                                   "Work,-33.8688000,151.2093000,75.5"}
                              << QString();
        QTest::newRow("markup, commas and quotes are text")
            << QList<Step>{{{"add", "<b>Depot, \"Nord\"</b>", "1,2", "10"}, 0}} << QStringList{"list"} << 0
            << QList<QByteArray>{"name,latitude,longitude,radius_m",
                                 "\"<b>Depot, \"\"Nord\"\"</b>\",1.0000000,2.0000000,10.0"}
            << QString();
        QTest::newRow("a line break stays on its line")
            << QList<Step>{{{"add", "line\nbreak", "1,2", "10"}, 0}} << QStringList{"list"} << 0
            << QList<QByteArray>{"name,latitude,longitude,radius_m",
                                 "line\\u000Abreak,1.0000000,2.0000000,10.0"}
            << QString();
        QTest::newRow("a name like an option") << QList<Step>{} << QStringList{"add", "--json", "1,2", "10"}
                                               << 0 << QList<QByteArray>{"added --json"} << QString();
        QTest::newRow("other scripts")
            << QList<Step>{{{"add", "駐車場", "35.68,139.76", "40"}, 0}} << QStringList{"remove", "駐車場"}
            << 0 << QList<QByteArray>{"removed 駐車場"} << QString();
        QTest::newRow("remove, any case") << QList<Step>{home} << QStringList{"remove", "HOME"} << 0
                                          << QList<QByteArray>{"removed HOME"} << QString();
        QTest::newRow("removed is gone") << QList<Step>{home, {{"remove", "Home"}, 0}} << QStringList{"list"}
                                         << 0 << QList<QByteArray>{} << QString();
        QTest::newRow("remove what is not there")
            << QList<Step>{home} << QStringList{"remove", "Work"} << 1 << QList<QByteArray>{}
            << QStringLiteral("there is no place named \"Work\"");
        QTest::newRow("a name twice")
            << QList<Step>{home} << QStringList{"add", "home", "1,2", "10"} << 1 << QList<QByteArray>{}
            << QStringLiteral("there is already a place named \"Home\"");
        QTest::newRow("no action") << QList<Step>{} << QStringList{} << 2 << QList<QByteArray>{}
                                   << QStringLiteral("say list, add or remove");
        QTest::newRow("unknown action") << QList<Step>{} << QStringList{"rename", "a", "b"} << 2
                                        << QList<QByteArray>{} << QStringLiteral("unknown action 'rename'");
        QTest::newRow("list with more") << QList<Step>{} << QStringList{"list", "Home"} << 2
                                        << QList<QByteArray>{} << QStringLiteral("list takes no arguments");
        QTest::newRow("add without radius") << QList<Step>{} << QStringList{"add", "Home", "1,2"} << 2
                                            << QList<QByteArray>{} << QStringLiteral("add takes a name");
        QTest::newRow("centre not numbers")
            << QList<Step>{} << QStringList{"add", "Home", "north,east", "10"} << 2 << QList<QByteArray>{}
            << QStringLiteral("the centre is two numbers");
        QTest::newRow("centre of one number")
            << QList<Step>{} << QStringList{"add", "Home", "52.2", "10"} << 2 << QList<QByteArray>{}
            << QStringLiteral("the centre is two numbers");
        QTest::newRow("latitude 91") << QList<Step>{} << QStringList{"add", "Pole", "91,0", "10"} << 2
                                     << QList<QByteArray>{} << QStringLiteral("a latitude from -90 to 90");
        QTest::newRow("radius not a number")
            << QList<Step>{} << QStringList{"add", "Home", "1,2", "wide"} << 2 << QList<QByteArray>{}
            << QStringLiteral("the radius is a number of metres");
        QTest::newRow("radius 0") << QList<Step>{} << QStringList{"add", "Home", "1,2", "0"} << 2
                                  << QList<QByteArray>{}
                                  << QStringLiteral("radius must be from 1 to 100000 m");
        QTest::newRow("empty name") << QList<Step>{} << QStringList{"add", " ", "1,2", "10"} << 2
                                    << QList<QByteArray>{} << QStringLiteral("a place needs a name");
        QTest::newRow("remove nothing") << QList<Step>{} << QStringList{"remove"} << 2 << QList<QByteArray>{}
                                        << QStringLiteral("remove takes the name of one place");
    }
    void table() {
        QFETCH(QList<Step>, before);
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QList<QByteArray>, out);
        QFETCH(QString, message);
        QTemporaryDir config;
        for (const Step& step : before) {
            const test::CliOutput c = places(config.path(), step.arguments);
            QVERIFY2(c.exit_code == step.exit_code, c.err.constData());
        }
        const test::CliOutput c = places(config.path(), arguments);
        QVERIFY2(c.exit_code == exit_code, c.err.constData());
        QCOMPARE(c.lines, out);
        if (message.isEmpty())
            QVERIFY2(c.err.isEmpty(), c.err.constData());
        else
            QVERIFY2(QString::fromUtf8(c.err).contains(message), c.err.constData());
        if (exit_code == 2)
            QVERIFY(c.err.contains("usage: trevano-cli places"));
    }

    // A places file that does not read is named, and no change overwrites it.
    void aDamagedFileIsKept() {
        QTemporaryDir config;
        QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Trevano"))));
        const QString path = placesFile(config.path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"places\": [{\"name\": \"Ho") > 0);
        file.close();
        for (const QStringList& arguments :
             {QStringList{"list"}, QStringList{"add", "Work", "1,2", "10"}, QStringList{"remove", "Home"}}) {
            const test::CliOutput c = places(config.path(), arguments);
            QCOMPARE(c.exit_code, 1);
            QVERIFY2(
                c.err.startsWith("trevano-cli places: cannot read " + path.toUtf8() + ": it is not a list"),
                c.err.constData());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"places\": [{\"name\": \"Ho"));
    }

    // The viewer's configuration folder, which --help names.
    void theFileIsWhereHelpSaysAndTheViewerLooks() {
        QTemporaryDir config;
        QCOMPARE(places(config.path(), {"add", "Home", "1,2", "10"}).exit_code, 0);
        QVERIFY(QFile::exists(placesFile(config.path())));
        test::CliOptions options;
        options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const test::CliOutput help = test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), {"--help"}, options);
        QCOMPARE(help.exit_code, 0);
        QVERIFY2(help.out.contains("the named places (places): " + placesFile(config.path()).toUtf8()),
                 help.out.constData());
        for (const char* form : {"places list\n", "places add NAME LAT,LON RADIUS_M\n", "places remove NAME\n"})
            QVERIFY2(help.out.contains(form), form);
        QVERIFY(help.out.contains("events FILE|FOLDER [--trip N] [--json]"));
    }
};

QTEST_GUILESS_MAIN(TestCliPlaces)
#include "tst_cli_places.moc"
