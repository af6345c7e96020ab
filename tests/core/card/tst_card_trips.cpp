// Joining a card's files into recordings (views of one moment, chapters of one recording)
// and recordings into trips (one camera's recordings with short enough gaps between them).

#include "core/card/CardRecording.h"
#include "core/card/CardTrip.h"

#include <QHash>
#include <QTest>

using namespace trevano;

namespace {

const QDateTime kDriveStart(QDate(2023, 1, 1), QTime(12, 0, 0));

// "layout kind role offset_ms [duration_ms]": a file starting offset_ms after noon; a
// duration, when given, is what the movie header of that file says.
struct Written {
    std::vector<CardFile> files;
    QHash<QString, qint64> durations_ms;
};

Written write(const QStringList& descriptions) {
    Written written;
    for (const QString& description : descriptions) {
        const QStringList parts = description.split(QLatin1Char(' '));
        CardFile file;
        file.layout = parts.at(0);
        file.kind = parts.at(1) == QLatin1String("event") ? RecordingKind::Event : RecordingKind::Normal;
        const QString role = parts.at(2);
        file.role = role == QLatin1String("rear")            ? ViewRole::Rear
                    : role.startsWith(QLatin1String("part")) ? ViewRole::Part
                                                             : ViewRole::Front;
        if (file.role == ViewRole::Part) {
            file.part_number = role.mid(4).toInt();
            file.join = CardViewJoin::Chapters;
            file.recording_key = QStringLiteral("100GOPRO/GH1234");
        } else {
            file.start_time = kDriveStart.addMSecs(parts.at(3).toLongLong());
        }
        file.relative_path = description;
        if (parts.size() > 4)
            written.durations_ms.insert(description, parts.at(4).toLongLong());
        written.files.push_back(file);
    }
    return written;
}

// "+offset_ms layout kind roles trip" per recording, in order.
QStringList summary(const std::vector<CardRecording>& recordings) {
    QStringList lines;
    for (const CardRecording& recording : recordings) {
        QStringList roles;
        for (const CardView& view : recording.views)
            roles << CardFile::roleName(view.role, view.part_number);
        const QString offset = recording.start_time.isValid()
                                   ? QString::number(kDriveStart.msecsTo(recording.start_time))
                                   : QStringLiteral("-");
        lines << QStringLiteral("+%1 %2 %3 %4 trip%5")
                     .arg(offset, recording.layout, CardFile::kindName(recording.kind),
                          roles.join(QLatin1Char(',')))
                     .arg(recording.trip);
    }
    return lines;
}

} // namespace

class TestCardTrips : public QObject {
    Q_OBJECT

private slots:
    void trips_data();
    void trips();
    void durationsReadOnceForTheFirstView();
};

void TestCardTrips::trips_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<double>("gap_s");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("9 s gap joins") << QStringList{"cam normal front 0 60000", "cam normal front 69000 60000"}
                                   << 10.0
                                   << QStringList{"+0 cam normal front trip1",
                                                  "+69000 cam normal front trip1"};
    QTest::newRow("10 s gap joins") << QStringList{"cam normal front 0 60000", "cam normal front 70000 60000"}
                                    << 10.0
                                    << QStringList{"+0 cam normal front trip1",
                                                   "+70000 cam normal front trip1"};
    QTest::newRow("11 s gap splits") << QStringList{"cam normal front 0 60000",
                                                    "cam normal front 71000 60000"}
                                     << 10.0
                                     << QStringList{"+0 cam normal front trip1",
                                                    "+71000 cam normal front trip2"};
    QTest::newRow("gap of 20 s chosen")
        << QStringList{"cam normal front 0 60000", "cam normal front 71000 60000",
                       "cam normal front 152000 60000"}
        << 20.0
        << QStringList{"+0 cam normal front trip1", "+71000 cam normal front trip1",
                       "+152000 cam normal front trip2"};
    QTest::newRow("gap of 0 s chosen")
        << QStringList{"cam normal front 0 60000", "cam normal front 60000 60000",
                       "cam normal front 121000 60000"}
        << 0.0
        << QStringList{"+0 cam normal front trip1", "+60000 cam normal front trip1",
                       "+121000 cam normal front trip2"};
    // Without durations each recording is taken to run 5 minutes, the longest usual loop.
    QTest::newRow("durations unknown")
        << QStringList{"cam normal front 0", "cam normal front 60000", "cam normal front 180000",
                       "cam normal front 490000", "cam normal front 801000"}
        << 10.0
        << QStringList{"+0 cam normal front trip1", "+60000 cam normal front trip1",
                       "+180000 cam normal front trip1", "+490000 cam normal front trip1",
                       "+801000 cam normal front trip2"};
    QTest::newRow("event inside a drive")
        << QStringList{"cam normal front 0 60000", "cam normal front 60000 60000",
                       "cam event front 30000 20000", "cam normal front 125000 60000",
                       "cam event front 250000 20000"}
        << 10.0
        << QStringList{"+0 cam normal front trip1", "+30000 cam event front trip1",
                       "+60000 cam normal front trip1", "+125000 cam normal front trip1",
                       "+250000 cam event front trip2"};
    QTest::newRow("two cameras interleaved")
        << QStringList{"a normal front 0 60000",      "b normal front 30000 60000",
                       "a normal front 60000 60000",  "b normal front 90000 60000",
                       "a normal front 120000 60000", "b normal front 300000 60000"}
        << 10.0 << QStringList{"+0 a normal front trip1",      "+30000 b normal front trip2",
                               "+60000 a normal front trip1",  "+90000 b normal front trip2",
                               "+120000 a normal front trip1", "+300000 b normal front trip3"};
    QTest::newRow("views 1.9 s apart are one recording")
        << QStringList{"cam normal front 0 60000", "cam normal rear 1900 60000"} << 10.0
        << QStringList{"+0 cam normal front,rear trip1"};
    QTest::newRow("views 2.1 s apart are two")
        << QStringList{"cam normal front 0 60000", "cam normal rear 2100 60000"} << 10.0
        << QStringList{"+0 cam normal front trip1", "+2100 cam normal rear trip1"};
    QTest::newRow("a second front starts the next recording")
        << QStringList{"cam normal front 0 60000", "cam normal front 1000 60000",
                       "cam normal rear 1500 60000"}
        << 10.0 << QStringList{"+0 cam normal front trip1", "+1000 cam normal front,rear trip1"};
    QTest::newRow("views of another kind stay apart")
        << QStringList{"cam normal front 0 60000", "cam event rear 0 60000"} << 10.0
        << QStringList{"+0 cam event rear trip1", "+0 cam normal front trip1"};
    QTest::newRow("views of another camera stay apart")
        << QStringList{"a normal front 0 60000", "b normal rear 0 60000"} << 10.0
        << QStringList{"+0 a normal front trip1", "+0 b normal rear trip2"};
    QTest::newRow("chapters join by number, after the timed recordings")
        << QStringList{"gopro normal part2", "gopro normal part1", "cam normal front 0 60000"} << 10.0
        << QStringList{"+0 cam normal front trip1", "+- gopro normal part1,part2 trip2"};
}

void TestCardTrips::trips() {
    QFETCH(QStringList, files);
    QFETCH(double, gap_s);
    QFETCH(QStringList, expected);
    const Written written = write(files);
    std::vector<CardRecording> recordings = CardRecording::group(written.files);
    CardTripOptions options;
    options.gap_s = gap_s;
    CardTrip::assign(recordings, options, [&written](const QString& path) -> std::optional<qint64> {
        const auto found = written.durations_ms.constFind(path);
        return found == written.durations_ms.constEnd() ? std::nullopt : std::optional<qint64>(*found);
    });
    QCOMPARE(summary(recordings), expected);
}

void TestCardTrips::durationsReadOnceForTheFirstView() {
    const Written written = write({"cam normal front 0", "cam normal rear 500", "cam normal front 65000"});
    std::vector<CardRecording> recordings = CardRecording::group(written.files);
    QStringList asked;
    const int trips = CardTrip::assign(recordings, CardTripOptions{}, [&asked](const QString& path) {
        asked << path;
        return std::optional<qint64>(50000); // 15 s short of the next start: past the 10 s gap
    });
    QCOMPARE(asked, (QStringList{"cam normal front 0", "cam normal front 65000"}));
    QCOMPARE(trips, 2);
    QCOMPARE(recordings.at(0).duration_ms, std::optional<qint64>(50000));
    QCOMPARE(recordings.at(1).trip, 2);
}

QTEST_GUILESS_MAIN(TestCardTrips)
#include "tst_card_trips.moc"
