#pragma once

#include "../core/library/LibraryFixture.h"

#include "core/library/Library.h"

#include "PostgresCluster.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

// Libraries of several vehicles for the viewer's tests, in a file or on a private
// PostgreSQL cluster: each recording is a name, its vehicle and its data-track records
// (served by FakeRecordings, so no video is needed).
namespace trevano::test {

struct FleetRecording {
    QString vehicle;
    QString name; // rec_YYMMDD_HHMMSS_1.mp4: the start time is read from it
    QList<QByteArray> records;
};

// Where the library under test is kept; the tests that hold for both have a row for each.
enum class FleetStore { File, Server };

inline const char* fleetStoreName(FleetStore store) {
    return store == FleetStore::File ? "file" : "server";
}

// Adds the recordings, vehicle by vehicle, to the library at the address (a file is
// rebuilt by each build, so a file holds one vehicle: give it one). Empty when every build
// added its recordings, else what went wrong.
inline QString buildFleetLibrary(const QString& address, const QList<FleetRecording>& recordings,
                                 const QString& card_folder = QStringLiteral("/card/DCIM")) {
    QStringList vehicles;
    for (const FleetRecording& recording : recordings)
        if (!vehicles.contains(recording.vehicle))
            vehicles << recording.vehicle;
    for (const QString& vehicle : vehicles) {
        FakeRecordings fake;
        QList<BuildEntry> entries;
        for (const FleetRecording& recording : recordings) {
            if (recording.vehicle != vehicle)
                continue;
            fake.records_by_name[recording.name] = recording.records;
            const QDateTime start(QDate::fromString(QStringLiteral("20") + recording.name.mid(4, 6),
                                                    QStringLiteral("yyyyMMdd")),
                                  QTime::fromString(recording.name.mid(11, 6), QStringLiteral("HHmmss")));
            entries << entry(recording.name, start, card_folder);
        }
        try {
            const BuildResult result =
                Library::build(address, entries, fake.reader(), BuildOptions{vehicle, {}});
            if (result.recordings != entries.size())
                return QStringLiteral("%1 of %2 recordings of %3 added")
                    .arg(result.recordings)
                    .arg(entries.size())
                    .arg(vehicle);
        } catch (const LibraryBuildError& error) {
            return error.message();
        }
    }
    return {};
}

// With TREVANO_SCREENSHOT_DIR set (the tests run under a 1920x1080 X server to make the
// pictures for a person to look at), the whole screen is saved there as NAME.png.
inline void saveScreenshot(const QString& name, QWidget& shown) {
    const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    shown.raise();
    shown.activateWindow();
    // The X server draws what the program sent a moment ago.
    QTest::qWait(500);
    QScreen* screen = shown.screen() ? shown.screen() : QGuiApplication::primaryScreen();
    QPixmap picture = screen->grabWindow(0);
    if (picture.isNull() || picture.size().width() < 100)
        picture = shown.grab();
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace trevano::test
