// The user's event thresholds in the viewer's preferences file: what is saved reads back,
// a value that makes no sense (a hand edit) reads as its default while the others stay,
// and a save that is refused or fails leaves the file and what the program reads as they were.

#include "core/common/ViewerPreferencesFile.h"
#include "core/events/EventSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using namespace trevano;

namespace {

EventDetectionSettings changed(double braking_g, double acceleration_g, double turn_g, double jolt_g,
                               std::uint32_t stop_min_ms, std::uint32_t gps_lost_min_ms,
                               std::optional<double> limit, SpeedUnit unit) {
    EventDetectionSettings s;
    s.harsh_braking_g = braking_g;
    s.harsh_acceleration_g = acceleration_g;
    s.sharp_turn_g = turn_g;
    s.jolt_g = jolt_g;
    s.stop_min_ms = stop_min_ms;
    s.gps_lost_min_ms = gps_lost_min_ms;
    s.speed_limit = limit;
    s.speed_unit = unit;
    return s;
}

// The user's part of the settings, for comparing.
QString described(const EventDetectionSettings& s) {
    return QStringLiteral("braking %1 acceleration %2 turn %3 jolt %4 stop %5 ms gps %6 ms limit %7 %8")
        .arg(s.harsh_braking_g)
        .arg(s.harsh_acceleration_g)
        .arg(s.sharp_turn_g)
        .arg(s.jolt_g)
        .arg(s.stop_min_ms)
        .arg(s.gps_lost_min_ms)
        .arg(s.speed_limit ? QString::number(*s.speed_limit) : QStringLiteral("off"))
        .arg(SensorUnits::speedUnitText(s.speed_unit));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file size limit the process cannot write past, whoever runs it; lifted again at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

enum class Fault { RefusedSettings, FileTooLargeToWrite };

} // namespace

Q_DECLARE_METATYPE(EventDetectionSettings)
Q_DECLARE_METATYPE(Fault)

class TestEventSettingsStore : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

    static void setStored(const QString& key, const QString& text) {
        QSettings stored(ViewerPreferencesFile::path(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("events/") + key, text);
    }

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        // Writing past the size limit fails with an error rather than ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    void init() {
        QSettings(ViewerPreferencesFile::path(), QSettings::IniFormat).remove(QStringLiteral("events"));
    }

    void theFileIsTheViewers() {
        QCOMPARE(ViewerPreferencesFile::path(),
                 QDir(config_.path()).filePath(QStringLiteral("Trevano/Trevano.conf")));
    }

    void roundTrip_data() {
        QTest::addColumn<EventDetectionSettings>("settings");
        QTest::addColumn<QString>("line"); // one line the file holds afterwards
        QTest::newRow("defaults") << EventDetectionSettings{} << "speed_limit=off";
        QTest::newRow("every value changed")
            << changed(0.5, 0.45, 0.6, 1.2, 120000, 30000, 90, SpeedUnit::KilometresPerHour)
            << "harsh_braking_g=0.5";
        QTest::newRow("a limit in mph")
            << changed(0.35, 0.3, 0.4, 0.5, 60000, 10000, 55, SpeedUnit::MilesPerHour)
            << "speed_limit_unit=mph";
        QTest::newRow("the least values")
            << changed(0.05, 0.05, 0.05, 0.05, 1000, 1000, 1, SpeedUnit::KilometresPerHour) << "stop_min_s=1";
        QTest::newRow("the greatest values")
            << changed(2, 2, 2, 2, 3600000, 3600000, 1000, SpeedUnit::KilometresPerHour)
            << "gps_lost_min_s=3600";
    }
    void roundTrip() {
        QFETCH(EventDetectionSettings, settings);
        QFETCH(QString, line);
        QCOMPARE(EventSettingsStore::save(settings), QString());
        QCOMPARE(described(EventSettingsStore::load()), described(settings));
        // Plain numbers a person can read and edit.
        QVERIFY2(contents(ViewerPreferencesFile::path()).contains(line.toUtf8()),
                 contents(ViewerPreferencesFile::path()).constData());
    }

    // A value edited by hand that makes no sense reads as its default; the other values kept
    // (a jolt of 0.8 g here) stay.
    void valuesThatMakeNoSense_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("braking 3 g") << "harsh_braking_g"
                                     << "3";
        QTest::newRow("braking not a number") << "harsh_braking_g"
                                              << "hard";
        QTest::newRow("turn negative") << "sharp_turn_g"
                                       << "-0.4";
        QTest::newRow("acceleration nan") << "harsh_acceleration_g"
                                          << "nan";
        QTest::newRow("stop 0 s") << "stop_min_s"
                                  << "0";
        QTest::newRow("stop longer than an hour") << "stop_min_s"
                                                  << "99999999999";
        QTest::newRow("gps lost negative") << "gps_lost_min_s"
                                           << "-5";
        QTest::newRow("limit 5000 km/h") << "speed_limit"
                                         << "5000";
        QTest::newRow("limit infinite") << "speed_limit"
                                        << "inf";
        QTest::newRow("limit in knots") << "speed_limit_unit"
                                        << "knots";
    }
    void valuesThatMakeNoSense() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        EventDetectionSettings kept;
        kept.jolt_g = 0.8;
        kept.speed_limit = 90;
        QCOMPARE(EventSettingsStore::save(kept), QString());
        setStored(key, text);
        const EventDetectionSettings loaded = EventSettingsStore::load();
        EventDetectionSettings expected;
        expected.jolt_g = 0.8;
        // The limit goes with a value of its own that makes no sense, or with its unit's.
        expected.speed_limit =
            key.startsWith(QLatin1String("speed_limit")) ? std::nullopt : std::optional(90.0);
        QCOMPARE(described(loaded), described(expected));
    }

    // Settings refused, or a file that cannot be written: the file keeps its bytes and the
    // program reads what it held.
    void aSaveThatFails_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // %1: the file
        QTest::newRow("refused") << Fault::RefusedSettings
                                 << "the harsh braking threshold must be between 0.05 and 2 g";
        QTest::newRow("cannot be written")
            << Fault::FileTooLargeToWrite << "cannot save %1: it cannot be written";
    }
    void aSaveThatFails() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        const QString path = ViewerPreferencesFile::path();
        EventDetectionSettings before;
        before.sharp_turn_g = 0.7;
        QCOMPARE(EventSettingsStore::save(before), QString());
        const QByteArray bytes = contents(path);
        EventDetectionSettings wanted = changed(0.9, 0.9, 0.9, 0.9, 5000, 5000, 80, SpeedUnit::MilesPerHour);
        QString failure;
        if (fault == Fault::RefusedSettings) {
            wanted.harsh_braking_g = 2.5;
            failure = EventSettingsStore::save(wanted);
        } else {
            const FileSizeLimit limit(16);
            failure = EventSettingsStore::save(wanted);
        }
        QCOMPARE(failure, message.contains(QLatin1String("%1")) ? message.arg(QDir::toNativeSeparators(path))
                                                                : message);
        QCOMPARE(contents(path), bytes);
        QCOMPARE(described(EventSettingsStore::load()), described(before));
    }
};

QTEST_GUILESS_MAIN(TestEventSettingsStore)
#include "tst_event_settings_store.moc"
