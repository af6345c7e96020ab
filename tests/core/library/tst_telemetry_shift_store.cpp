// Where a recording's telemetry shift is kept: with the library's recording when the library
// holds the file, else in the user's preferences by the file's canonical path.

#include "LibraryFixture.h"

#include "core/library/Library.h"
#include "core/library/TelemetryShiftStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;
using namespace trevano::test;

// Checks which store a recording's telemetry shift is kept in and read back from: a library built
// in initTestCase holds two recordings of a card folder, while files outside it, links into and
// out of it, a missing database and a file that is not a database cover the other cases. Each keep
// is read back by a fresh TelemetryShiftStore over the same library and preferences paths, so only
// what reached disk counts. keep returns an empty string on success and a problem text otherwise,
// and read gives the shift, its keeper and any problem.
Q_DECLARE_METATYPE(trevano::ShiftKeeper)

namespace {

// Both the library's card folder and other/ hold a file of this name; the library holds only the
// card one.
const QString kRecording = QStringLiteral("rec_141023_100000_1.mp4");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only if every byte was written and flushed, so a short write fails the QVERIFY.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An absent or unreadable file reads as empty, so the byte and name checks below also work
    // when nothing was written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTelemetryShiftStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString library_;

    // An empty relative path stays empty instead of becoming the folder itself, so the no-library
    // row gives the store no library path at all.
    QString path(const QString& relative) const {
        return relative.isEmpty() ? QString() : dir_.filePath(relative);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QString card = dir_.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(card));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("other"))));
        for (const QString& name : {kRecording, QStringLiteral("rec_141023_100100_1.mp4")})
            QVERIFY(writeFile(QDir(card).filePath(name), "recording"));
        QVERIFY(writeFile(dir_.filePath(QStringLiteral("other/clip.mp4")), "clip"));
        // Same name as the library's recording but another folder and other bytes, so the store
        // cannot match it by name alone.
        QVERIFY(writeFile(dir_.filePath(QStringLiteral("other/") + kRecording), "a copy"));
        // link.mp4 points outside the library and card-link.mp4 into it, so each keeper is also
        // reached through a link.
        QVERIFY(QFile::link(dir_.filePath(QStringLiteral("other/clip.mp4")),
                            dir_.filePath(QStringLiteral("link.mp4"))));
        QVERIFY(QFile::link(QDir(card).filePath(kRecording), dir_.filePath(QStringLiteral("card-link.mp4"))));
        // 4096 copies of one byte: a file that exists under a database name but is not a database.
        QVERIFY(writeFile(dir_.filePath(QStringLiteral("noise.db")), QByteArray(4096, '\x5a')));

        library_ = dir_.filePath(QStringLiteral("blackbox.db"));
        FakeRecordings recordings;
        recordings.records_by_name[kRecording] = {gSensorRecord(160, 160, 160)};
        recordings.records_by_name[QStringLiteral("rec_141023_100100_1.mp4")] = {
            gSensorRecord(127, 127, 127)};
        const QDateTime time(QDate(2014, 10, 23), QTime(10, 0, 0));
        // Both card recordings go into the library with the same time; the build must report Built
        // for the rows below to mean anything.
        QCOMPARE(Library::build(library_,
                                {entry(kRecording, time, card),
                                 entry(QStringLiteral("rec_141023_100100_1.mp4"), time, card)},
                                recordings.reader())
                     .outcome,
                 BuildResult::Outcome::Built);
    }

    void keptWhereTheRecordingBelongs_data() {
        QTest::addColumn<QString>("library"); // relative to the folder; empty: none
        QTest::addColumn<QString>("kept_as"); // the path the shift is kept through
        QTest::addColumn<QString>("read_as"); // the path it is read back through
        QTest::addColumn<int>("shift_ms");
        QTest::addColumn<int>("read_ms");
        QTest::addColumn<ShiftKeeper>("keeper");
        QTest::addColumn<bool>("problem");

        QTest::newRow("a recording of the library") << "blackbox.db"
                                                    << "card/" + kRecording << "card/" + kRecording << -1500
                                                    << -1500 << ShiftKeeper::Library << false;
        // Kept through the link and read by the target's path: the store resolves the link to the
        // library's own file.
        QTest::newRow("the library's recording through a link")
            << "blackbox.db"
            << "card-link.mp4"
            << "card/" + kRecording << 2500 << 2500 << ShiftKeeper::Library << false;
        QTest::newRow("a file of the same name outside the library")
            << "blackbox.db"
            << "other/" + kRecording << "other/" + kRecording << 700 << 700 << ShiftKeeper::Preferences
            << false;
        QTest::newRow("a file outside the library, by its canonical path")
            << "blackbox.db"
            << "link.mp4"
            << "other/clip.mp4" << 300 << 300 << ShiftKeeper::Preferences << false;
        // A shift past the limit is clamped: -900000 ms is read back as -600000.
        QTest::newRow("beyond the limit is the limit")
            << "blackbox.db"
            << "other/clip.mp4"
            << "other/clip.mp4" << -900000 << -600000 << ShiftKeeper::Preferences << false;
        // Keeping 0 removes the preferences entry, so no keeper is reported.
        QTest::newRow("0 forgets it") << "blackbox.db"
                                      << "other/clip.mp4"
                                      << "other/clip.mp4" << 0 << 0 << ShiftKeeper::None << false;
        QTest::newRow("no library file") << "missing.db"
                                         << "card/" + kRecording << "card/" + kRecording << 1200 << 1200
                                         << ShiftKeeper::Preferences << false;
        QTest::newRow("no library at all") << ""
                                           << "card/" + kRecording << "card/" + kRecording << 1300 << 1300
                                           << ShiftKeeper::Preferences << false;
        // keep reports a problem, nothing is read back, and the file is left byte for byte as it
        // was.
        QTest::newRow("a damaged library: nothing kept")
            << "noise.db"
            << "other/clip.mp4"
            << "other/clip.mp4" << 400 << 0 << ShiftKeeper::None << true;
    }
    void keptWhereTheRecordingBelongs() {
        QFETCH(QString, library);
        QFETCH(QString, kept_as);
        QFETCH(QString, read_as);
        QFETCH(int, shift_ms);
        QFETCH(int, read_ms);
        QFETCH(ShiftKeeper, keeper);
        QFETCH(bool, problem);

        // One preferences file per data row, named by its tag, so rows never see each other's
        // shifts.
        const QString preferences = dir_.filePath(QStringLiteral("%1.conf").arg(QTest::currentDataTag()));
        // Read before the store is made, so a damaged library can be compared byte for byte
        // afterwards.
        const QByteArray library_before = readFile(path(library));
        const TelemetryShiftStore store(path(library), preferences);
        QCOMPARE(store.keep(path(kept_as), shift_ms).isEmpty(), !problem);
        // Read as another program would, later.
        const KeptShift kept = TelemetryShiftStore(path(library), preferences).read(path(read_as));
        QCOMPARE(kept.shift_ms, read_ms);
        QCOMPARE(kept.keeper, keeper);
        QCOMPARE(!kept.problem.isEmpty(), problem);
        // A library that is not there is not made; a damaged one is left as it was.
        if (library == QLatin1String("missing.db"))
            QVERIFY(!QFile::exists(path(library)));
        if (problem)
            QCOMPARE(readFile(path(library)), library_before);
        // The preferences name the file only when they keep its shift.
        const QByteArray saved = readFile(preferences);
        // The check is by file name only: for the library rows the preferences must not mention
        // the file at all.
        QCOMPARE(saved.contains(QFileInfo(path(read_as)).fileName().toUtf8()),
                 keeper == ShiftKeeper::Preferences);
        // The library's other recordings keep none.
        QCOMPARE(TelemetryShiftStore(path(library), preferences)
                     .read(dir_.filePath(QStringLiteral("card/rec_141023_100100_1.mp4")))
                     .shift_ms,
                 0);
    }

    // A shift the preferences kept while the library did not hold the file (it was added
    // later) still holds, until the library keeps one for it: then the preferences forget it.
    void theLibraryTakesOverFromThePreferences() {
        const QString preferences = dir_.filePath(QStringLiteral("takeover.conf"));
        const QString file = dir_.filePath(QStringLiteral("card/rec_141023_100100_1.mp4"));
        // With no library the shift can only go to the preferences.
        QVERIFY(TelemetryShiftStore({}, preferences).keep(file, 800).isEmpty());
        QCOMPARE(TelemetryShiftStore({}, preferences).read(file).shift_ms, 800);
        const TelemetryShiftStore store(library_, preferences);
        // The library holds the file but keeps no shift for it, so the preferences entry is still
        // what is read.
        QCOMPARE(store.read(file).keeper, ShiftKeeper::Preferences);
        QCOMPARE(store.read(file).shift_ms, 800);
        QVERIFY(store.keep(file, 900).isEmpty());
        // Keeping 900 through the library removes the preferences entry: read without the library
        // the shift is now 0.
        QCOMPARE(TelemetryShiftStore({}, preferences).read(file).shift_ms, 0);
        QCOMPARE(store.read(file).shift_ms, 900);
        QCOMPARE(store.read(file).keeper, ShiftKeeper::Library);
        // A 0 kept by the library still reports the Library keeper, unlike a 0 in the preferences,
        // which reports None.
        QVERIFY(store.keep(file, 0).isEmpty());
        QCOMPARE(store.read(file).keeper, ShiftKeeper::Library);
        QCOMPARE(store.read(file).shift_ms, 0);
    }

    void aPreferencesFileThatCannotBeWrittenIsSaid() {
        const QString folder = dir_.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString preferences = QDir(folder).filePath(QStringLiteral("prefs.conf"));
        QVERIFY(writeFile(preferences, "[General]\n"));
        // QSettings writes a new file beside the old one: the folder is what must refuse.
        ReadOnlyPath locked(folder);
        // Where the folder cannot be made read-only, the case is skipped with the reason
        // ReadOnlyPath gives.
        if (!locked.ok())
            QSKIP(qPrintable(locked.error()));
        const QString problem =
            TelemetryShiftStore({}, preferences).keep(dir_.filePath(QStringLiteral("other/clip.mp4")), 100);
        // The problem text must name the preferences file with native separators.
        QVERIFY2(problem.contains(QDir::toNativeSeparators(preferences)), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestTelemetryShiftStore)
#include "tst_telemetry_shift_store.moc"
