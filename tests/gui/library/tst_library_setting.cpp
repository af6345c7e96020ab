// The Library setting: the file or a server's URL and the shared folders' rules, kept in
// the preferences and shown again; what cannot be kept (a password in the address, a
// rule that does not read) said and refused; "Test connection" saying in words what it
// finds at a bad address and at a real server, without holding the window.

#include "FleetLibraryFixture.h"
#include "PostgresCluster.h"
#include "ScriptedUserDialogs.h"

#include "gui/common/UserPreferences.h"
#include "gui/library/LibrarySetting.h"
#include "gui/library/LibrarySettingsDialog.h"

#include "ui_LibrarySettingsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::test;

class TestLibrarySetting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void settingIsKeptAndShownAgain_data();
    void settingIsKeptAndShownAgain();
    void whatCannotBeKeptIsSaidAndRefused_data();
    void whatCannotBeKeptIsSaidAndRefused();
    void testConnectionSaysWhatItFinds_data();
    void testConnectionSaysWhatItFinds();
    void cancelKeepsTheSetting();

private:
    QString filePath() const { return dir_.filePath(QStringLiteral("blackbox.db")); }
    static void clickOk(LibrarySettingsDialog& dialog) {
        QTest::mouseClick(dialog.ui().btnsLibrary->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    QTemporaryDir dir_;
    QTemporaryDir settings_;
    ScriptedUserDialogs dialogs_;
    std::unique_ptr<PostgresCluster> cluster_;
    QString library_url_; // a library of three recordings of one vehicle
};

void TestLibrarySetting::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(settings_.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    if (!PostgresCluster::available())
        return;
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    QCOMPARE(cluster_->createDatabase(QStringLiteral("fleet")), QString());
    QCOMPARE(cluster_->createDatabase(QStringLiteral("empty")), QString());
    QCOMPARE(cluster_->createDatabase(QStringLiteral("plain"), false), QString());
    library_url_ = cluster_->url(QStringLiteral("fleet"));
    const QList<QByteArray> fix{validFix("3730.0000", 'N', "12700.0000", 'E', "10.0")};
    QCOMPARE(buildFleetLibrary(library_url_, {{"car A", "rec_141023_100000_1.mp4", fix},
                                              {"car A", "evt_141023_110000_1.mp4", fix},
                                              {"car A", "emg_141023_120000_1.mp4", {}}}),
             QString());
}

void TestLibrarySetting::init() {
    // Every test starts as a first run.
    QSettings(QSettings::UserScope, QCoreApplication::applicationName(), QCoreApplication::applicationName())
        .clear();
    dialogs_.messages.clear();
}

void TestLibrarySetting::settingIsKeptAndShownAgain_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path_map");
    QTest::addColumn<QString>("address"); // what the library is then; "FILE" for the file

    QTest::newRow("the file, as always") << false << ""
                                         << ""
                                         << "FILE";
    QTest::newRow("a server") << true << "postgresql://anna@dbhost:5433/fleet"
                              << "/srv/fleet=/mnt/fleet\n/srv/old=/mnt/old"
                              << "postgresql://anna@dbhost:5433/fleet";
    QTest::newRow("the file, the server's address kept for later") << false << "postgresql://ben@dbhost/fleet"
                                                                   << "/srv/fleet=/media/fleet"
                                                                   << "FILE";
    QTest::newRow("blanks around the address and empty lines")
        << true << "  postgresql:///fleet?host=/run/pg  "
        << "\n/srv/fleet=/mnt/fleet\n\n"
        << "postgresql:///fleet?host=/run/pg";
}

void TestLibrarySetting::settingIsKeptAndShownAgain() {
    QFETCH(bool, server);
    QFETCH(QString, url);
    QFETCH(QString, path_map);
    QFETCH(QString, address);
    if (address == QLatin1String("FILE"))
        address = filePath();

    {
        LibrarySettingsDialog dialog(dialogs_, LibrarySetting::load(filePath()));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto& ui = dialog.ui();
        QVERIFY(ui.rbtLibraryFile->isChecked());
        QCOMPARE(ui.lblLibraryFile->text(), filePath());
        QCOMPARE(ui.grpLibrary->title(), QStringLiteral("Library"));
        // On the button's circle: a radio button takes clicks on its circle and words only.
        QRadioButton* choice = server ? ui.rbtLibraryServer : ui.rbtLibraryFile;
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));
        QCOMPARE(choice->isChecked(), true);
        if (server)
            QVERIFY(ui.edtLibraryUrl->isEnabled());
        // The address is typed while the server is chosen, then the choice is made.
        ui.rbtLibraryServer->setChecked(true);
        QTest::keyClicks(ui.edtLibraryUrl, url);
        (server ? ui.rbtLibraryServer : ui.rbtLibraryFile)->setChecked(true);
        QCOMPARE(ui.edtLibraryUrl->isEnabled(), server);
        ui.edtPathMap->setPlainText(path_map);
        clickOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messageTexts().join(' ')));
        QCOMPARE(dialog.setting().address(), address);
    }
    // Read back as the next run reads it, and shown so by the next dialog.
    const LibrarySetting kept = LibrarySetting::load(filePath());
    QCOMPARE(kept.address(), address);
    QCOMPARE(kept.isServer(), server);
    QCOMPARE(kept.server_url, url.trimmed());
    QStringList rules;
    for (const QString& line : path_map.split('\n'))
        if (!line.trimmed().isEmpty())
            rules << line.trimmed();
    QCOMPARE(LibrarySetting::pathMapLines(kept.path_map), rules);
    LibrarySettingsDialog again(dialogs_, kept);
    QCOMPARE(again.ui().rbtLibraryServer->isChecked(), server);
    QCOMPARE(again.ui().edtLibraryUrl->text(), url.trimmed());
    QCOMPARE(again.ui().edtPathMap->toPlainText(), rules.join('\n'));
}

void TestLibrarySetting::whatCannotBeKeptIsSaidAndRefused_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path_map");
    QTest::addColumn<QString>("said"); // the start of the message

    QTest::newRow("a password in the address") << "postgresql://anna:s3cret@dbhost/fleet"
                                               << ""
                                               << "The library address holds a password.";
    QTest::newRow("no address") << ""
                                << ""
                                << "Type the server's address";
    QTest::newRow("not a server's address (it may hold a password: not echoed)")
        << "anna:s3cret@dbhost/fleet"
        << ""
        << "A server's address starts with postgresql://";
    QTest::newRow("a rule without '='") << "postgresql://anna@dbhost/fleet"
                                        << "/srv/fleet /mnt/fleet"
                                        << "The shared folder's rule \"/srv/fleet /mnt/fleet\"";
}

void TestLibrarySetting::whatCannotBeKeptIsSaidAndRefused() {
    QFETCH(QString, url);
    QFETCH(QString, path_map);
    QFETCH(QString, said);

    LibrarySettingsDialog dialog(dialogs_, LibrarySetting::load(filePath()));
    dialog.show();
    dialog.ui().rbtLibraryServer->setChecked(true);
    dialog.ui().edtLibraryUrl->setText(url);
    dialog.ui().edtPathMap->setPlainText(path_map);
    clickOk(dialog);
    // Said, and the dialog stays open with what was typed.
    QCOMPARE(dialogs_.messages.size(), 1);
    QVERIFY2(dialogs_.messages.first().text.startsWith(said), qPrintable(dialogs_.messages.first().text));
    QVERIFY(!dialogs_.messages.first().text.contains(QStringLiteral("s3cret")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.ui().edtLibraryUrl->text(), url);
    // Nothing was kept: the next run reads the file.
    const LibrarySetting kept = LibrarySetting::load(filePath());
    QVERIFY(!kept.isServer());
    QCOMPARE(kept.server_url, QString());
    // Nor can the password reach the preferences another way.
    QVERIFY(!UserPreferences::setLibraryServerUrl(QStringLiteral("postgresql://anna:s3cret@dbhost/fleet")));
    QCOMPARE(UserPreferences::libraryServerUrl(), QString());
}

void TestLibrarySetting::testConnectionSaysWhatItFinds_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("said"); // part of the sentence

    QTest::newRow("the file, not made yet") << "file" << true << "There is no library at";
    QTest::newRow("a password in the address")
        << "password" << false << "The library address holds a password.";
    QTest::newRow("no server there") << "no server" << false << "cannot be reached";
    QTest::newRow("no such database") << "no database" << false << "no database of that name";
    QTest::newRow("a database without PostGIS") << "plain" << false << "has no PostGIS";
    QTest::newRow("a database without a library yet") << "empty" << true << "holds no library yet";
    QTest::newRow("a library") << "fleet" << true
                               << "a library of 3 recordings of 1 vehicles, which this connection may search "
                                  "and add to.";
}

void TestLibrarySetting::testConnectionSaysWhatItFinds() {
    QFETCH(QString, where);
    QFETCH(bool, ok);
    QFETCH(QString, said);

    QString url;
    if (where == QLatin1String("password")) {
        url = QStringLiteral("postgresql://anna:s3cret@dbhost/fleet");
    } else if (where == QLatin1String("no server")) {
        // A folder with no server's socket in it: refused at once, as a host that is down.
        url = QStringLiteral("postgresql:///fleet?host=%1&port=5999").arg(dir_.path());
    } else if (where != QLatin1String("file")) {
        if (!cluster_)
            QSKIP(qPrintable(PostgresCluster::missingReason()));
        url = where == QLatin1String("no database") ? cluster_->url(QStringLiteral("missing"))
                                                    : cluster_->url(where);
    }
    LibrarySettingsDialog dialog(dialogs_, LibrarySetting::load(filePath()));
    dialog.resize(620, 440);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto& ui = dialog.ui();
    if (!url.isEmpty()) {
        ui.rbtLibraryServer->setChecked(true);
        ui.edtLibraryUrl->setText(url);
    }
    QSignalSpy tested(&dialog, &LibrarySettingsDialog::connectionTested);
    QTest::mouseClick(ui.btnTestConnection, Qt::LeftButton);
    // The test runs beside the window: the click returns at once, the button waits.
    QVERIFY(dialog.testing());
    QVERIFY(!ui.btnTestConnection->isEnabled());
    QVERIFY(ui.lblConnectionResult->text().startsWith(QStringLiteral("Looking at")));
    QVERIFY(tested.wait(30000));
    QCOMPARE(tested.first().at(0).toBool(), ok);
    const QString sentence = ui.lblConnectionResult->text();
    QCOMPARE(tested.first().at(1).toString(), sentence);
    QVERIFY2(sentence.contains(said), qPrintable(sentence));
    QVERIFY(!sentence.contains(QStringLiteral("s3cret")));
    QCOMPARE(ui.lblConnectionResult->textFormat(), Qt::PlainText);
    QVERIFY(ui.btnTestConnection->isEnabled());
    QVERIFY(!dialog.testing());
    // Testing changes nothing: not the preferences, not the file.
    QVERIFY(!LibrarySetting::load(filePath()).isServer());
    QVERIFY(!QFile::exists(filePath()));
    QVERIFY(dialogs_.messages.isEmpty());
    if (where == QLatin1String("fleet"))
        saveScreenshot(QStringLiteral("library-setting"), dialog);
}

void TestLibrarySetting::cancelKeepsTheSetting() {
    LibrarySetting before = LibrarySetting::load(filePath());
    before.store = LibraryStoreChoice::Server;
    before.server_url = QStringLiteral("postgresql://anna@dbhost/fleet");
    QVERIFY(before.save());
    LibrarySettingsDialog dialog(dialogs_, LibrarySetting::load(filePath()));
    dialog.show();
    dialog.ui().rbtLibraryFile->setChecked(true);
    dialog.ui().edtLibraryUrl->setText(QStringLiteral("postgresql://ben@elsewhere/other"));
    QTest::mouseClick(dialog.ui().btnsLibrary->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    const LibrarySetting kept = LibrarySetting::load(filePath());
    QVERIFY(kept.isServer());
    QCOMPARE(kept.server_url, before.server_url);
}

QTEST_MAIN(TestLibrarySetting)
#include "tst_library_setting.moc"
