// The Places dialog over a real places file: adding, editing and removing a place changes
// the file at once (and the table and the map with it), a click on the map sets the centre
// also without tiles, a place that cannot be kept is refused with the reason and the file
// left alone, and a file that does not read is told and never overwritten.
// TREVANO_SCREENSHOT_DIR, when set, receives a picture of the dialog.

#include "core/places/NamedPlaceStore.h"
#include "gui/map/MapWidget.h"
#include "gui/places/NamedPlacesDialog.h"
#include "render/map/MapRenderer.h"
#include "render/map/MemoryTileSource.h"
#include "ui_NamedPlacesDialog.h"

#include "CheckerboardTiles.h"
#include "MouseDrag.h"
#include "ScriptedUserDialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;
using test::sendMouse;

namespace {

// Runs the places dialog against a places file in a fresh temporary directory, with
// ScriptedUserDialogs recording every message and question and answering questions from a queue.
// Each test builds a store holding Home and Depot, drives the dialog through its ui() widgets or
// its slots, and then checks three things: what a new NamedPlaceStore reads back from the same
// path, what the table and map show, and what was said to the user. The answer to a question has
// to be queued before the dialog asks it. The placesChanged spy counts only the signals emitted
// after the dialog was constructed.
enum class Change { Add, Edit, Remove };

// What the user types into the fields: name, latitude, longitude, radius.
struct Typed {
    // Kept as raw strings so that spaces, decimal commas and words reach the dialog's own parsing
    // exactly as typed.
    QString name, latitude, longitude, radius;
};

// Gives empty bytes when the file cannot be opened; the tests use it to compare a file byte for
// byte before and after.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Home and Depot, as the command line would have added them.
NamedPlaceStore storeWithTwoPlaces(const QTemporaryDir& dir) {
    // add returns an error text that is empty on success. A failure aborts the whole run through
    // qFatal rather than failing a single test.
    NamedPlaceStore store(dir.filePath(QStringLiteral("Trevano/places.json")));
    if (!store.add({QStringLiteral("Home"), 52.2297, 21.0122, 150}).isEmpty() ||
        !store.add({QStringLiteral("Depot"), 50.0614, 19.9366, 400}).isEmpty())
        qFatal("the places could not be written");
    return store;
}

// Sets all four fields even when a value is empty, so Typed{} clears them; setText sends no key
// events.
void type(NamedPlacesDialog& dialog, const Typed& typed) {
    auto& ui = dialog.ui();
    ui.edtPlaceName->setText(typed.name);
    ui.edtLatitude->setText(typed.latitude);
    ui.edtLongitude->setText(typed.longitude);
    ui.edtRadius->setText(typed.radius);
}

// Press and release at one point, with no buttons held after the release, the way a real click
// arrives.
void click(QWidget& widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Expects every cell in the row to hold an item.
QStringList rowTexts(QTableWidget& grid, int row) {
    QStringList texts;
    for (int column = 0; column < grid.columnCount(); ++column)
        texts << grid.item(row, column)->text();
    return texts;
}

QString placesText(const NamedPlaces& places) {
    QStringList lines;
    for (const NamedPlace& p : places.places())
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(p.name)
                     .arg(p.latitude_deg)
                     .arg(p.longitude_deg)
                     .arg(p.radius_m);
    return lines.join(QLatin1Char('|'));
}

// Does nothing unless the variable is set; a failed save fails the current test, and QVERIFY
// returns only from this helper.
void saveShot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(widget.grab().save(QDir(folder).filePath(name)));
}

} // namespace

// Lets the enum and the struct serve as test-data columns read with QFETCH.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Typed)

class TestNamedPlacesDialog : public QObject {
    Q_OBJECT

private slots:
    // A row of -1 means nothing is selected before the change. NoButton as the answer means no
    // question is queued.
    void changes_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("row"); // the row chosen first
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("file");      // the places the file holds afterwards
        QTest::addColumn<QStringList>("shown"); // the chosen row afterwards; empty: none chosen

        const QString home = QStringLiteral("Home 52.2297 21.0122 150");
        const QString depot = QStringLiteral("Depot 50.0614 19.9366 400");
        // The table shows coordinates with six decimals, while placesText shows the file's values
        // in 'g' form.
        QTest::newRow("add") << Change::Add << -1 << Typed{"Work", "52.25", "21.1", "500"}
                             << QMessageBox::NoButton
                             << QStringList{home, depot, "Work 52.25 21.1 500"}.join('|')
                             << QStringList{"Work", "52.250000", "21.100000", "500"};
        // Expects the outer spaces to be trimmed, a decimal comma to be accepted, the spaces
        // around numbers to be ignored and the markup to be kept as literal text.
        QTest::newRow("add a name that looks like markup")
            << Change::Add << -1 << Typed{"  <b>Shop</b> & co ", "52,3", " 21,2 ", "1 "}
            << QMessageBox::NoButton << QStringList{home, depot, "<b>Shop</b> & co 52.3 21.2 1"}.join('|')
            << QStringList{"<b>Shop</b> & co", "52.300000", "21.200000", "1"};
        QTest::newRow("edit: renamed, moved, wider")
            << Change::Edit << 0 << Typed{"House", "52.23", "21.02", "100000"} << QMessageBox::NoButton
            << QStringList{"House 52.23 21.02 100000", depot}.join('|')
            << QStringList{"House", "52.230000", "21.020000", "100000"};
        // A name that differs only in case counts as an edit of Home itself and is not a clash.
        // Compare "a name taken", where "depot" is refused.
        QTest::newRow("edit: the name in other letters")
            << Change::Edit << 0 << Typed{"HOME", "52.2297", "21.0122", "150"} << QMessageBox::NoButton
            << QStringList{"HOME 52.2297 21.0122 150", depot}.join('|')
            << QStringList{"HOME", "52.229700", "21.012200", "150"};
        // After a confirmed removal nothing is selected and the file holds only Home.
        QTest::newRow("remove") << Change::Remove << 1 << Typed{} << QMessageBox::Yes << home
                                << QStringList{};
        // Answering No leaves the file alone, keeps Depot chosen and emits no placesChanged.
        QTest::newRow("remove, not confirmed")
            << Change::Remove << 1 << Typed{} << QMessageBox::No << QStringList{home, depot}.join('|')
            << QStringList{"Depot", "50.061400", "19.936600", "400"};
    }
    void changes() {
        QFETCH(Change, change);
        QFETCH(int, row);
        QFETCH(Typed, typed);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, file);
        QFETCH(QStringList, shown);
        // A fresh directory for each data row, so no file carries over between rows.
        QTemporaryDir dir;
        const NamedPlaceStore store = storeWithTwoPlaces(dir);
        ScriptedUserDialogs dialogs;
        // Queued before the dialog exists, so the first question asked receives this answer.
        if (answer != QMessageBox::NoButton)
            dialogs.question_answers.enqueue(answer);
        NamedPlacesDialog dialog(dialogs, store, nullptr);
        QSignalSpy changed(&dialog, &NamedPlacesDialog::placesChanged);
        auto& ui = dialog.ui();
        QCOMPARE(ui.grdPlaces->rowCount(), 2);
        QCOMPARE(dialog.map().circles().size(), std::size_t(2));
        if (row >= 0)
            ui.grdPlaces->selectRow(row);

        switch (change) {
        case Change::Add:
            ui.btnAddPlace->click();
            // editedName holds an empty string while a new place is edited, a place's name while
            // that place is edited, and nullopt when nothing is being edited.
            QCOMPARE(dialog.editedName(), std::optional<QString>(QString()));
            type(dialog, typed);
            // The new place's circle is drawn as it is typed, with the others.
            QCOMPARE(dialog.map().circles().size(), std::size_t(3));
            ui.btnSavePlace->click();
            break;
        case Change::Edit:
            ui.btnEditPlace->click();
            QCOMPARE(dialog.editedName(), std::optional<QString>(QStringLiteral("Home")));
            QCOMPARE(ui.edtPlaceName->text(), QStringLiteral("Home"));
            QCOMPARE(ui.edtRadius->text(), QStringLiteral("150"));
            type(dialog, typed);
            ui.btnSavePlace->click();
            break;
        case Change::Remove:
            ui.btnRemovePlace->click();
            // The question names the place in the selected row 1.
            QCOMPARE(dialogs.questions, QStringList{QStringLiteral("Remove the place \"Depot\"?")});
            break;
        }

        QCOMPARE(dialogs.messageTexts(), QStringList());
        // A new store on the same path reads what is on disk, not what the dialog holds in memory.
        const NamedPlacesLoad loaded = NamedPlaceStore(store.path()).load();
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(placesText(loaded.places), file);
        // One signal per saved change, and none when the removal is not confirmed.
        QCOMPARE(changed.count(), answer == QMessageBox::No ? 0 : 1);
        // The table and the map show what the file holds; the place saved is chosen.
        QCOMPARE(ui.grdPlaces->rowCount(), int(loaded.places.places().size()));
        QCOMPARE(dialog.map().circles().size(), loaded.places.places().size());
        const QList<QTableWidgetItem*> chosen = ui.grdPlaces->selectedItems();
        // Reads the row of the first selected item; with no selection the expected list is empty.
        QCOMPARE(chosen.isEmpty() ? QStringList() : rowTexts(*ui.grdPlaces, chosen.first()->row()), shown);
        QVERIFY(!dialog.editedName());
    }

    // A click on the map (no tiles to be had) is the centre: of a new place when none is
    // being edited, else of the place being edited.
    void mapClickSetsTheCentre_data() {
        QTest::addColumn<bool>("editing_home");
        QTest::newRow("a new place") << false;
        QTest::newRow("moving Home") << true;
    }
    void mapClickSetsTheCentre() {
        QFETCH(bool, editing_home);
        QTemporaryDir dir;
        ScriptedUserDialogs dialogs;
        // Records each tile it is asked for; the check near the end requires the map to have asked
        // at least once.
        test::AskingTileSource offline; // it has no tile and never gets one
        NamedPlacesDialog dialog(dialogs, storeWithTwoPlaces(dir), &offline);
        // The window is shown and exposed so the map has a real size and view before it is
        // clicked.
        dialog.resize(960, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto& ui = dialog.ui();
        if (editing_home) {
            ui.grdPlaces->selectRow(0);
            ui.btnEditPlace->click();
        }
        MapWidget& map = dialog.map();
        // An off-centre point, so the conversion from screen to geographic point is really
        // exercised.
        const QPoint at(map.width() / 3, map.height() * 2 / 3);
        // Worked out from the view before the click, using the same conversion the map is expected
        // to apply.
        const GeoPoint expected = MapRenderer::geoPointAt(map.view(), QPointF(at));
        click(map, at);

        QCOMPARE(dialog.editedName(),
                 std::optional<QString>(editing_home ? QStringLiteral("Home") : QString()));
        // The fields hold six decimals, so the expected value is rounded the same way: 52.12345678
        // becomes 52.123457.
        QCOMPARE(ui.edtLatitude->text().toDouble(), std::round(expected.latitude_deg * 1e6) / 1e6);
        QCOMPARE(ui.edtLongitude->text().toDouble(), std::round(expected.longitude_deg * 1e6) / 1e6);
        // A new place starts with a radius of 200; editing Home keeps its 150.
        QCOMPARE(ui.edtRadius->text(), editing_home ? QStringLiteral("150") : QStringLiteral("200"));
        // The circle being edited is drawn where the click was.
        const MapCircle& edited = map.circles().back();
        QVERIFY(std::abs(edited.centre.latitude_deg - expected.latitude_deg) < 1e-6);
        QVERIFY(std::abs(edited.centre.longitude_deg - expected.longitude_deg) < 1e-6);
        // Mapped back to the screen, the centre lands within one pixel of the click.
        QVERIFY((MapRenderer::screenPoint(map.view(), edited.centre) - QPointF(at)).manhattanLength() < 1);
        QVERIFY(!offline.asked.isEmpty());
        if (editing_home)
            saveShot(dialog, QStringLiteral("places-dialog.png"));
    }

    // What cannot be kept is refused with the reason; the file stays and the fields stay
    // to be put right.
    void refused_data() {
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<QString>("message");
        // Both radius bounds give the same message. A radius that is not a number gets a different
        // one, without the "not saved" prefix that the other refusals share.
        QTest::newRow("radius 0") << Typed{"Work", "52.25", "21.1", "0"}
                                  << "The place was not saved: a place's radius must be from 1 to 100000 m.";
        QTest::newRow("radius 150 km")
            << Typed{"Work", "52.25", "21.1", "150000"}
            << "The place was not saved: a place's radius must be from 1 to 100000 m.";
        QTest::newRow("radius not a number") << Typed{"Work", "52.25", "21.1", "wide"}
                                             << "The radius is a number of metres, from 1 to 100000.";
        QTest::newRow("no name") << Typed{"  ", "52.25", "21.1", "50"}
                                 << "The place was not saved: a place needs a name.";
        QTest::newRow("no centre")
            << Typed{"Work", "", "", "50"}
            << "Click the map where the place's centre is, or type its latitude and longitude.";
        QTest::newRow("latitude 95") << Typed{"Work", "95", "21.1", "50"}
                                     << "The place was not saved: a place's centre needs a latitude from -90 "
                                        "to 90 and a longitude from "
                                        "-180 to 180.";
        // The clash check ignores case, and the message quotes the stored "Depot".
        QTest::newRow("a name taken") << Typed{"depot", "52.25", "21.1", "50"}
                                      << "The place was not saved: there is already a place named \"Depot\".";
    }
    void refused() {
        QFETCH(Typed, typed);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const NamedPlaceStore store = storeWithTwoPlaces(dir);
        // Taken before the dialog opens, so any write by the dialog would show as a difference.
        const QByteArray before = contents(store.path());
        ScriptedUserDialogs dialogs;
        NamedPlacesDialog dialog(dialogs, store, nullptr);
        QSignalSpy changed(&dialog, &NamedPlacesDialog::placesChanged);
        dialog.ui().btnAddPlace->click();
        type(dialog, typed);
        dialog.ui().btnSavePlace->click();
        QCOMPARE(dialogs.messageTexts(), QStringList{message});
        QCOMPARE(contents(store.path()), before);
        QCOMPARE(changed.count(), 0);
        // After a refusal the new place is still being edited and the fields keep what was typed.
        QCOMPARE(dialog.editedName(), std::optional<QString>(QString()));
        QCOMPARE(dialog.ui().edtPlaceName->text(), typed.name);
        QCOMPARE(dialog.ui().grdPlaces->rowCount(), 2);
    }

    // A damaged file is told once; nothing in the dialog can change it.
    void aFileThatDoesNotRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("places.json"));
        // Truncated JSON, so the load fails.
        const QByteArray damaged("{\"places\": [{\"name\": \"Home\"");
        QVERIFY(write(path, damaged));
        ScriptedUserDialogs dialogs;
        NamedPlacesDialog dialog(dialogs, NamedPlaceStore(path), nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, MessageKind::Error);
        QVERIFY2(
            dialogs.messages[0].text.startsWith(QStringLiteral("cannot read %1: it is not a list of places")
                                                    .arg(QDir::toNativeSeparators(path))),
            qPrintable(dialogs.messages[0].text));
        auto& ui = dialog.ui();
        QCOMPARE(ui.grdPlaces->rowCount(), 0);
        QVERIFY(!ui.btnAddPlace->isEnabled());
        QVERIFY(!ui.grpPlace->isEnabled());
        QVERIFY(
            ui.lblPlacesFile->text().startsWith(QStringLiteral("The places cannot be changed: cannot read")));
        // The slots are called directly because their buttons are disabled; this checks that the
        // dialog's own guards keep the file unchanged.
        dialog.mapPlaceClicked(GeoPoint{52.2, 21.0});
        dialog.btnAddPlaceClick();
        dialog.btnSavePlaceClick();
        QVERIFY(!dialog.editedName());
        QCOMPARE(contents(path), damaged);
        // Still one message: the direct calls add none.
        QCOMPARE(dialogs.messages.size(), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNamedPlacesDialog)
#include "tst_named_places_dialog.moc"
