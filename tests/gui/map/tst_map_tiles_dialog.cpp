// Choosing where the maps' tiles come from: the dialog's answers reach the one tile
// service every map draws from and the user's preferences, and a choice that cannot be
// used is explained while the maps keep their tiles.

#include "gui/map/MapTileService.h"
#include "gui/map/MapTilesDialog.h"
#include "render/map/MbTilesTileSource.h"
#include "render/map/NetworkTileSource.h"
#include "ui_MapTilesDialog.h"

#include "MbTilesFixture.h"
#include "ScriptedUserDialogs.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

TileSourceChoice offlineServer() {
    TileSourceChoice choice;
    choice.network_mode = TileNetworkMode::Offline;
    return choice;
}

} // namespace

class TestMapTilesDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QTemporaryDir settings_;
    QString archive_;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir_.isValid() && settings_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        archive_ = dir_.filePath(QStringLiteral("region.mbtiles"));
        test::writeMbTiles(archive_, test::kMbTilesSchema, {{1, 0, 1, test::pngTileBytes(Qt::red)}});
        QFile text(dir_.filePath(QStringLiteral("notes.mbtiles")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("these are notes, not a map\n");
    }

    void showsTheCurrentChoice() {
        MapTileService server(offlineServer());
        ScriptedUserDialogs dialogs;
        MapTilesDialog shown(dialogs, server);
        QVERIFY(shown.ui().rbtTileServer->isChecked());
        QCOMPARE(shown.ui().edtTileUrl->text(), NetworkTileSource::defaultUrlTemplate());
        QVERIFY(!shown.ui().edtMbTilesFile->isEnabled());

        TileSourceChoice file = offlineServer();
        file.mbtiles_path = archive_;
        MapTileService archive(file);
        MapTilesDialog shown_file(dialogs, archive);
        QVERIFY(shown_file.ui().rbtMbTiles->isChecked());
        QCOMPARE(QDir::fromNativeSeparators(shown_file.ui().edtMbTilesFile->text()), archive_);
        QVERIFY(!shown_file.ui().edtTileUrl->isEnabled());
    }

    void anUnreadableStoredFileFallsBackToTheServer() {
        TileSourceChoice file = offlineServer();
        file.mbtiles_path = dir_.filePath(QStringLiteral("notes.mbtiles"));
        MapTileService service(file);
        QVERIFY(qobject_cast<NetworkTileSource*>(service.source()));
        QVERIFY2(service.problem().contains(QStringLiteral("notes.mbtiles")), qPrintable(service.problem()));
    }

    void accept_data() {
        QTest::addColumn<bool>("use_file");
        QTest::addColumn<QString>("file"); // relative to the test folder
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("message_part"); // when refused
        QTest::newRow("an MBTiles file") << true << "region.mbtiles"
                                         << "" << true << "";
        QTest::newRow("a file of another kind") << true << "notes.mbtiles"
                                                << "" << false << "notes.mbtiles";
        QTest::newRow("a file that is not there") << true << "gone.mbtiles"
                                                  << "" << false << "gone.mbtiles";
        QTest::newRow("the file left empty") << true << ""
                                             << "" << false << "Choose the MBTiles file";
        QTest::newRow("another server") << false << ""
                                        << "https://tiles.example.org/{z}/{x}/{y}.png" << true << "";
        QTest::newRow("a folder of tiles") << false << ""
                                           << "file:///srv/tiles/{z}/{x}/{y}.png" << true << "";
        QTest::newRow("the address left empty: the default server") << false << ""
                                                                    << "" << true << "";
        QTest::newRow("no row in the address")
            << false << ""
            << "https://tiles.example.org/{z}/{x}.png" << false << "{z}, {x} and {y}";
        QTest::newRow("a scheme the map cannot fetch")
            << false << ""
            << "ftp://tiles.example.org/{z}/{x}/{y}.png" << false << "https://";
        QTest::newRow("script as the address") << false << ""
                                               << "javascript:alert(1)//{z}{x}{y}" << false << "https://";
    }
    void accept() {
        QFETCH(bool, use_file);
        QFETCH(QString, file);
        QFETCH(QString, url);
        QFETCH(bool, taken);
        QFETCH(QString, message_part);

        MapTileService service(offlineServer());
        QPointer<TileSource> before = service.source();
        QSignalSpy changed(&service, &MapTileService::sourceChanged);
        ScriptedUserDialogs dialogs;
        MapTilesDialog dialog(dialogs, service);
        (use_file ? dialog.ui().rbtMbTiles : dialog.ui().rbtTileServer)->setChecked(true);
        dialog.ui().edtMbTilesFile->setText(file.isEmpty() ? QString() : dir_.filePath(file));
        dialog.ui().edtTileUrl->setText(url);
        dialog.accept();

        QCOMPARE(dialog.result() == QDialog::Accepted, taken);
        if (!taken) {
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages[0].text.contains(message_part), qPrintable(dialogs.messages[0].text));
            QCOMPARE(changed.count(), 0);
            QCOMPARE(service.source(), before.data());
            return;
        }
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<TileSource*>(), service.source());
        if (use_file) {
            QVERIFY(qobject_cast<MbTilesTileSource*>(service.source()));
            QVERIFY(service.source()->tile({1, 0, 0}).has_value());
        } else {
            auto* server = qobject_cast<NetworkTileSource*>(service.source());
            QVERIFY(server);
            QCOMPARE(server->urlTemplate(), url.isEmpty() ? NetworkTileSource::defaultUrlTemplate() : url);
            // Still offline: choosing a server downloads nothing by itself.
            QCOMPARE(server->networkMode(), TileNetworkMode::Offline);
        }
        // The old source goes once the maps have heard of the new one.
        QVERIFY(before);
        QTRY_VERIFY(!before);

        // The next run starts with the same choice.
        const TileSourceChoice stored = MapTileService::storedChoice(TileNetworkMode::Offline);
        QCOMPARE(stored.mbtiles_path, use_file ? dir_.filePath(file) : QString());
        QCOMPARE(stored.url_template, url.isEmpty() ? NetworkTileSource::defaultUrlTemplate() : url);
    }

    void browseFillsInTheFile() {
        MapTileService service(offlineServer());
        ScriptedUserDialogs dialogs;
        MapTilesDialog dialog(dialogs, service);
        dialogs.file_answers.enqueue(QString()); // cancelled
        dialog.btnBrowseMbTilesClick();
        QVERIFY(dialog.ui().rbtTileServer->isChecked());
        QVERIFY(dialog.ui().edtMbTilesFile->text().isEmpty());

        dialogs.file_answers.enqueue(archive_);
        dialog.btnBrowseMbTilesClick();
        QVERIFY(dialog.ui().rbtMbTiles->isChecked());
        QCOMPARE(QDir::fromNativeSeparators(dialog.ui().edtMbTilesFile->text()), archive_);
        QCOMPARE(dialogs.file_requests.size(), 2);
        QVERIFY(dialogs.file_requests[0].filter.contains(QStringLiteral("*.mbtiles")));
    }

    void defaultButtonRestoresTheServer() {
        MapTileService service(offlineServer());
        ScriptedUserDialogs dialogs;
        MapTilesDialog dialog(dialogs, service);
        dialog.ui().edtTileUrl->setText(QStringLiteral("https://elsewhere.example/{z}/{x}/{y}.png"));
        dialog.ui().btnDefaultUrl->click();
        QCOMPARE(dialog.ui().edtTileUrl->text(), NetworkTileSource::defaultUrlTemplate());
    }
};

QTEST_MAIN(TestMapTilesDialog)
#include "tst_map_tiles_dialog.moc"
