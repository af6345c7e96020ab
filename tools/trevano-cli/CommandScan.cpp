#include "Commands.h"

#include "core/card/CardTripScanner.h"
#include "core/common/DisplayName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>

namespace trevano::cli {

namespace {

struct ScanArguments {
    QString folder;
    bool json = false;
    CardTripOptions trips;
};

// The start as the name writes it: local, no zone.
QString startText(const CardRecording& recording) {
    return recording.start_time.isValid()
               ? recording.start_time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
               : QString();
}

// A name may hold any character; a tab or a line feed in it must not start another field
// or another line.
QString field(const QString& text) {
    return DisplayName::singleLine(text);
}

void printLines(QTextStream& out, const std::vector<CardRecording>& recordings,
                const std::vector<CardSkippedFile>& skipped) {
    for (const CardRecording& recording : recordings) {
        out << startText(recording) << '\t' << recording.layout << '\t' << CardFile::kindName(recording.kind)
            << '\t' << recording.trip;
        for (const CardView& view : recording.views)
            out << '\t' << CardFile::roleName(view.role, view.part_number) << '='
                << field(view.relative_path);
        out << '\n';
    }
    for (const CardSkippedFile& skip : skipped)
        out << "skipped\t" << field(skip.relative_path) << '\t' << field(skip.reason) << '\n';
}

QJsonObject eventObject(const CardEvent& event) {
    QJsonObject object;
    object.insert(QStringLiteral("reason"), event.reason);
    object.insert(QStringLiteral("city"), event.city);
    object.insert(QStringLiteral("timestamp"), event.timestamp);
    object.insert(QStringLiteral("camera"), event.camera);
    if (event.latitude_deg && event.longitude_deg) {
        object.insert(QStringLiteral("latitude"), *event.latitude_deg);
        object.insert(QStringLiteral("longitude"), *event.longitude_deg);
    }
    return object;
}

void printJson(QTextStream& out, const std::vector<CardRecording>& recordings,
               const std::vector<CardSkippedFile>& skipped) {
    QJsonArray recording_array;
    for (const CardRecording& recording : recordings) {
        QJsonObject object;
        object.insert(QStringLiteral("start"), startText(recording));
        object.insert(QStringLiteral("layout"), recording.layout);
        object.insert(QStringLiteral("kind"), CardFile::kindName(recording.kind));
        object.insert(QStringLiteral("trip"), recording.trip);
        QJsonObject views;
        for (const CardView& view : recording.views)
            views.insert(CardFile::roleName(view.role, view.part_number), view.relative_path);
        object.insert(QStringLiteral("views"), views);
        if (!recording.side_files.isEmpty())
            object.insert(QStringLiteral("side_files"), QJsonArray::fromStringList(recording.side_files));
        if (recording.duration_ms)
            object.insert(QStringLiteral("duration_ms"), double(*recording.duration_ms));
        if (recording.event)
            object.insert(QStringLiteral("event"), eventObject(*recording.event));
        recording_array.append(object);
    }
    QJsonArray skipped_array;
    for (const CardSkippedFile& skip : skipped)
        skipped_array.append(QJsonObject{{QStringLiteral("path"), skip.relative_path},
                                         {QStringLiteral("reason"), skip.reason}});
    const QJsonObject document{{QStringLiteral("recordings"), recording_array},
                               {QStringLiteral("skipped"), skipped_array}};
    out << QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Exit code 2 and a message for arguments that do not make a scan.
std::optional<int> parse(const QStringList& arguments, ScanArguments& args, QTextStream& err) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--json")) {
            args.json = true;
        } else if (a == QLatin1String("--gap-s")) {
            bool ok = false;
            const double gap_s = i + 1 < arguments.size() ? arguments.at(++i).toDouble(&ok) : 0.0;
            if (!ok || !std::isfinite(gap_s) || gap_s < 0) {
                err << "trevano-cli scan: --gap-s takes a number of seconds, 0 or more\n";
                return 2;
            }
            args.trips.gap_s = gap_s;
        } else if (a.startsWith(QLatin1String("--")) || !args.folder.isEmpty()) {
            err << "trevano-cli scan: unexpected argument '" << DisplayName::singleLine(a) << "'\n";
            return 2;
        } else {
            args.folder = a;
        }
    }
    if (args.folder.isEmpty()) {
        err << "trevano-cli scan: no folder given\n";
        return 2;
    }
    return std::nullopt;
}

} // namespace

// scan FOLDER [--json] [--gap-s N]: the recordings on a camera's card, whichever make wrote
// it, with their views and trips, and every file not taken with the reason.
int runScan(const QStringList& arguments) {
    QTextStream err(stderr);
    ScanArguments args;
    if (const std::optional<int> exit_code = parse(arguments, args, err))
        return *exit_code;
    const CardRecordingList card = CardTripScanner().scan(args.folder, args.trips);
    if (!card.error.isEmpty()) {
        err << "trevano-cli scan: cannot read " << DisplayName::singleLine(args.folder) << ": " << card.error
            << "\n";
        return 1;
    }
    QTextStream out(stdout);
    if (args.json)
        printJson(out, card.recordings, card.skipped);
    else
        printLines(out, card.recordings, card.skipped);
    return 0;
}

} // namespace trevano::cli
