#include "core/library/LibraryAddress.h"

#include <QTest>

using namespace trevano;

// What --db and the viewer's library setting take: a file path, or a server's URL that
// holds no password.
class TestLibraryAddress : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("problem"); // a part of it; empty: usable

        QTest::newRow("file") << "blackbox.db" << false << "";
        QTest::newRow("file in a folder") << "/home/me/blackbox.db" << false << "";
        QTest::newRow("file named like a scheme") << "postgresql.db" << false << "";
        QTest::newRow("server") << "postgresql://db.example.org:5433/fleet" << true << "";
        QTest::newRow("server, short scheme") << "postgres://me@db.example.org/fleet" << true << "";
        QTest::newRow("server, upper case scheme") << "POSTGRESQL://db/fleet" << true << "";
        QTest::newRow("server on a socket") << "postgresql:///fleet?host=/run/postgresql" << true << "";
        QTest::newRow("service") << "postgresql:///?service=fleet" << true << "";
        QTest::newRow("password in the URL")
            << "postgresql://me:secret@db/fleet" << true << "holds a password";
        QTest::newRow("password as a parameter")
            << "postgresql://db/fleet?password=secret" << true << "holds a password";
        QTest::newRow("not a URL") << "postgresql://db/fleet?nonsense=1" << true << "is not a PostgreSQL URL";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QFETCH(QString, problem);
        const LibraryAddress address = LibraryAddress::parse(text);
        QCOMPARE(address.isServer(), server);
        QCOMPARE(LibraryAddress::looksLikeServer(text), server);
        if (problem.isEmpty()) {
            QCOMPARE(address.problem(), QString());
            QCOMPARE(address.text(), text);
            return;
        }
        QVERIFY2(address.problem().contains(problem), qPrintable(address.problem()));
        // An address that cannot be used is never shown back with its password.
        QVERIFY(!address.problem().contains(QLatin1String("secret")));
        QVERIFY(!address.displayText().contains(QLatin1String("secret")));
    }
};

QTEST_GUILESS_MAIN(TestLibraryAddress)
#include "tst_library_address.moc"
