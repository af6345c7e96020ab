/*
 * Implements the export command. It turns command-line options into a ClipRequest and validates
 * it, then resolves the views of the recording or trip and fills in the telemetry shift and the
 * camera's UTC offset. It hands the request to ClipExporter and reports progress on stderr through
 * ProgressLines. A SIGINT or SIGTERM during the export sets the cancel flag through g_cancel,
 * which points at a flag on runExport's stack only while the handlers are installed. Argument
 * errors return 2, failures and cancellations 1, and a written clip 0, with each written file's
 * path on stdout.
 */
#include "Commands.h"

#include "core/card/CameraClockOffset.h"
#include "core/common/DisplayName.h"
#include "core/library/LibraryLocation.h"
#include "core/library/TelemetryShiftStore.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/TelemetryShift.h"
#include "export/ClipExporter.h"
#include "export/RecordingViews.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace trevano::cli {

namespace {

// Set by runExport just before its signal handlers are installed and cleared after they are
// restored; the handler reaches the export's cancel flag through it.
ClipCancelFlag* g_cancel = nullptr;

// Ctrl+C stops the export as the viewer's Cancel does: every file it wrote is removed.
// (A lock-free atomic store is safe in a signal handler.)
void cancelOnSignal(int) {
    // Outside an export the pointer is null and a signal changes nothing here.
    if (g_cancel)
        g_cancel->store(true);
}

// "75", "75.5", "1:15", "0:01:15.500": seconds, or [HH:]MM:SS with an optional fraction.
std::optional<std::uint32_t> parseTime(const QString& text) {
    // One to seven digits of whole seconds with up to three decimals; "75.5" gives 75500 ms.
    static const QRegularExpression kSeconds(QStringLiteral("^(\\d{1,7})(?:\\.(\\d{1,3}))?$"));
    static const QRegularExpression kClock(
        QStringLiteral("^(?:(\\d{1,4}):)?(\\d{1,2}):(\\d{2})(?:\\.(\\d{1,3}))?$"));
    const auto fraction_ms = [](const QString& digits) {
        // Pads the fraction to milliseconds: "5" becomes "500" and "05" becomes "050", that is 500
        // and 50 ms; no fraction gives 0.
        return digits.isEmpty() ? 0u : (digits + QStringLiteral("00")).left(3).toUInt();
    };
    if (const QRegularExpressionMatch m = kSeconds.match(text); m.hasMatch())
        return m.captured(1).toUInt() * 1000u + fraction_ms(m.captured(2));
    if (const QRegularExpressionMatch m = kClock.match(text); m.hasMatch()) {
        const unsigned minutes = m.captured(2).toUInt();
        const unsigned seconds = m.captured(3).toUInt();
        // Seconds must be under 60; minutes are held under 60 only when hours are given, so
        // "90:00" is accepted as 5400 s.
        if (seconds >= 60 || (m.hasCaptured(1) && !m.captured(1).isEmpty() && minutes >= 60))
            return std::nullopt;
        // For example "0:01:15.500" gives (0*3600 + 1*60 + 15)*1000 + 500 = 75500 ms.
        return (m.captured(1).toUInt() * 3600u + minutes * 60u + seconds) * 1000u +
               fraction_ms(m.captured(4));
    }
    return std::nullopt;
}

QString seconds(std::uint32_t ms) {
    // Milliseconds as seconds with one decimal: 75500 gives "75.5".
    return QString::number(ms / 1000.0, 'f', 1);
}

// Progress on stderr: one line rewritten in place on a terminal, a line per 5 % otherwise.
class ProgressLines {
public:
    ProgressLines()
        : m_terminal(::isatty(STDERR_FILENO) == 1) {}

    void report(std::uint32_t done_ms, std::uint32_t total_ms) {
        // A zero total counts as finished; otherwise done_ms is widened to 64 bits before the
        // multiplication by 100, so 30000 of 120000 gives 25.
        const int percent = total_ms ? int(std::uint64_t(done_ms) * 100 / total_ms) : 100;
        if (m_terminal) {
            // On a terminal the line is redrawn only when the whole percentage changes; the
            // carriage return puts the cursor back at the line's start.
            if (percent == m_last_percent)
                return;
            std::fprintf(stderr, "\rexport: %3d %% (%s s of %s s)", percent, qPrintable(seconds(done_ms)),
                         qPrintable(seconds(total_ms)));
            // The line is ended only at 100 %, so the next output starts on a fresh line.
            if (percent >= 100)
                std::fputc('\n', stderr);
        } else {
            // Redirected, a line is printed only 5 points or more above the last one, or at 100 %:
            // after 10 %, 13 % is skipped and 15 % printed. The first report always prints.
            if (m_last_percent >= 0 && percent < m_last_percent + 5 && percent < 100)
                return;
            // Keeps a repeated 100 % from printing twice.
            if (percent == m_last_percent)
                return;
            std::fprintf(stderr, "export: %d %% (%s s of %s s)\n", percent, qPrintable(seconds(done_ms)),
                         qPrintable(seconds(total_ms)));
        }
        // Flushed so each update shows at once even when stderr is buffered.
        std::fflush(stderr);
        m_last_percent = percent;
    }

    void end() {
        // Ends a terminal line that was left mid-way because reports stopped before 100 %.
        if (m_terminal && m_last_percent >= 0 && m_last_percent < 100)
            std::fputc('\n', stderr);
    }

private:
    bool m_terminal = false;
    int m_last_percent = -1;
};

// Prints the message and this command's usage line on stderr and returns 2, the exit code of every
// argument error here.
int usageError(const QString& message) {
    QTextStream(stderr) << "trevano-cli export: " << message << "\n"
                        << "usage: trevano-cli " << commandUsage(QStringLiteral("export")) << "\n";
    return 2;
}

} // namespace

// export FILE|FOLDER --from T --to T [--layout each|side|pip] [--overlay] [--exact]
// [--blur faces,plates] [--no-sound] [--trip N] -o OUT: a clip of a recording or a trip.
int runExport(const QStringList& arguments) {
    QString source;
    QString output;
    std::optional<std::uint32_t> from_ms;
    std::optional<std::uint32_t> to_ms;
    std::optional<ClipLayout> layout;
    std::optional<int> trip;
    std::optional<std::int32_t> shift_ms;
    // The library whose kept telemetry shift is read defaults to the standard location; --db
    // replaces it.
    QString library_address = LibraryLocation::databasePath();
    ClipRequest request;
    // Fast is the default; --exact switches to Exact, which also changes the default layout below.
    request.quality = ClipQuality::Fast;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Copies the next argument into the given string and advances i; returns false, leaving
        // the string untouched, when there is none.
        const auto value = [&](QString& into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            if (!value(v))
                return usageError(QStringLiteral("%1 needs a time").arg(a));
            // --from and --to share this parse; a repeated one keeps its last value.
            const std::optional<std::uint32_t> t = parseTime(v);
            if (!t)
                return usageError(
                    QStringLiteral("%1 '%2' is not a time: give seconds (12.5) or HH:MM:SS(.mmm)")
                        .arg(a, DisplayName::singleLine(v)));
            (a == QLatin1String("--from") ? from_ms : to_ms) = *t;
        } else if (a == QLatin1String("--layout")) {
            if (!value(v))
                return usageError(QStringLiteral("--layout needs each, side or pip"));
            if (v == QLatin1String("each"))
                layout = ClipLayout::EachView;
            else if (v == QLatin1String("side"))
                layout = ClipLayout::SideBySide;
            else if (v == QLatin1String("pip"))
                layout = ClipLayout::PictureInPicture;
            else
                return usageError(
                    QStringLiteral("unknown layout '%1': each, side or pip").arg(DisplayName::singleLine(v)));
        } else if (a == QLatin1String("--overlay")) {
            request.overlay = ClipOverlay::On;
        } else if (a == QLatin1String("--exact")) {
            request.quality = ClipQuality::Exact;
        } else if (a == QLatin1String("--no-sound")) {
            request.sound = ClipSound::Off;
        } else if (a == QLatin1String("--blur")) {
            if (!value(v))
                return usageError(QStringLiteral("--blur needs faces, plates or both"));
            // Empty items are skipped, so "faces," means faces alone; targets are OR'd into the
            // mask, so a repeat changes nothing.
            for (const QString& target : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (target == QLatin1String("faces"))
                    request.blur |= BlurFaces;
                else if (target == QLatin1String("plates"))
                    request.blur |= BlurPlates;
                else
                    return usageError(QStringLiteral("unknown blur target '%1': faces or plates")
                                          .arg(DisplayName::singleLine(target)));
            }
            // A value such as "," leaves the mask empty and is refused like a missing one.
            if (request.blur == BlurNothing)
                return usageError(QStringLiteral("--blur needs faces, plates or both"));
        } else if (a == QLatin1String("--trip")) {
            bool ok = false;
            const int n = value(v) ? v.toInt(&ok) : 0;
            if (!ok || n < 1)
                return usageError(QStringLiteral("--trip needs a trip number from 1"));
            trip = n;
        } else if (a == QLatin1String("--shift-ms")) {
            if (!value(v))
                return usageError(QStringLiteral("--shift-ms needs a number of milliseconds"));
            QString problem;
            // A missing value was caught above, so the message here comes from parseMs.
            shift_ms = TelemetryShift::parseMs(v, &problem);
            if (!shift_ms)
                return usageError(QStringLiteral("--shift-ms: %1").arg(DisplayName::singleLine(problem)));
        } else if (a == QLatin1String("--db")) {
            // value() overwrites the default path; an empty argument is refused.
            if (!value(library_address) || library_address.isEmpty())
                return usageError(QStringLiteral("--db needs the library's path or address"));
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(output) || output.isEmpty())
                return usageError(QStringLiteral("-o needs the file to write"));
        } else if (a.startsWith(QLatin1Char('-')) || !source.isEmpty()) {
            return usageError(QStringLiteral("unexpected argument '%1'").arg(DisplayName::singleLine(a)));
        } else {
            source = a;
        }
    }
    if (source.isEmpty())
        return usageError(QStringLiteral("no recording or folder given"));
    if (!from_ms || !to_ms)
        return usageError(QStringLiteral("--from and --to are needed"));
    if (output.isEmpty())
        return usageError(QStringLiteral("-o OUT is needed"));
    // --trip selects among a folder's trips; with a file it is an error.
    if (trip && !QFileInfo(source).isDir())
        return usageError(QStringLiteral("--trip takes a folder"));
    request.from_ms = *from_ms;
    request.to_ms = *to_ms;
    // Fast export copies each view; exact export puts them side by side unless told.
    request.layout =
        layout ? *layout
               : (request.quality == ClipQuality::Exact ? ClipLayout::SideBySide : ClipLayout::EachView);
    // Made absolute so the output no longer depends on the working directory.
    request.output_path = QFileInfo(output).absoluteFilePath();
    request.views = {
        ClipView{QStringLiteral("front"), {{source, 0}}, 0}}; // checked before the files are read
    // problemWith runs before any recording is opened, so a bad request exits with 2 without
    // reading the source.
    if (const QString problem = ClipExporter::problemWith(request); !problem.isEmpty())
        return usageError(problem);

    QTextStream err(stderr);
    // A folder gives the views of trip N (1 unless given), a file the views of that recording; an
    // error ends the export with 1.
    const RecordingViewList list = QFileInfo(source).isDir()
                                       ? RecordingViews::ofTrip(source, trip.value_or(1))
                                       : RecordingViews::of(source);
    if (!list.error.isEmpty()) {
        err << "trevano-cli export: " << DisplayName::singleLine(list.error) << "\n";
        return 1;
    }
    // The resolved views and the timeline's start replace the single view that was checked above.
    request.views = list.views;
    request.timeline_start = list.start_time;
    // The data shift the viewer kept for the recording (a trip's: for its first file), unless given.
    if (shift_ms) {
        // An explicit --shift-ms, even 0, takes precedence over any kept shift.
        request.telemetry_shift_ms = *shift_ms;
    } else if (!request.views.empty() && !request.views.front().parts.empty()) {
        // Only the first part of the first view is looked up.
        const KeptShift kept = TelemetryShiftStore(library_address, TelemetryShiftPreferences::defaultPath())
                                   .read(request.views.front().parts.front().path);
        // A shift that cannot be read is reported, and the export still goes on with
        // kept.shift_ms.
        if (!kept.problem.isEmpty())
            err << "trevano-cli export: the library's data shift cannot be read: "
                << DisplayName::singleLine(kept.problem) << "\n";
        request.telemetry_shift_ms = kept.shift_ms;
        // A zero shift is applied without a note; a nonzero one is announced with where it was
        // kept.
        if (kept.shift_ms != 0)
            err << "trevano-cli export: the telemetry is shifted by " << TelemetryShift::text(kept.shift_ms)
                << " (kept "
                << (kept.keeper == ShiftKeeper::Library ? "in the library" : "in the preferences") << ")\n";
    }
    // The overlay shows the camera's clock: its zone from the name's time against the GPS's UTC.
    if (request.overlay == ClipOverlay::On && list.start_time.isValid()) {
        // Only the first part's GPS fixes are compared with the start time; when minutes() finds
        // no offset, the request keeps its default.
        const TelemetryResult first =
            TelemetryReaderRegistry::standard().read(request.views.front().parts.front().path);
        if (const auto offset = CameraClockOffset::minutes(list.start_time, first.telemetry.fixes))
            request.camera_utc_offset_min = *offset;
    }

    // The encoders' and demuxers' own chatter stays off the progress lines; errors still show.
    quietMediaLibraryLog();
    // The flag lives on this stack frame, so g_cancel is cleared after the handlers are restored
    // and before the function returns.
    ClipCancelFlag cancel{false};
    g_cancel = &cancel;
    // The previous handlers are saved and put back after the export, so signals afterwards behave
    // as before it.
    const auto previous_int = std::signal(SIGINT, cancelOnSignal);
    const auto previous_term = std::signal(SIGTERM, cancelOnSignal);
    ProgressLines progress;
    // The exporter reports done and total milliseconds to the lambda, which feeds ProgressLines,
    // and is given the flag the signal handlers set.
    const ClipExportResult result = ClipExporter::exportClip(
        request, [&](std::uint32_t done, std::uint32_t total) { progress.report(done, total); }, cancel);
    // Ends any unfinished progress line before notes and results are printed.
    progress.end();
    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);
    g_cancel = nullptr;

    // Notes are printed whatever the status.
    for (const QString& note : result.notes)
        err << "trevano-cli export: " << DisplayName::singleLine(note) << "\n";
    switch (result.status) {
    case ClipExportStatus::Written: {
        QTextStream out(stdout);
        // Each written file goes to stdout on its own line in the platform's separators.
        for (const QString& file : result.written_files)
            out << QDir::toNativeSeparators(file) << "\n";
        return 0;
    }
    case ClipExportStatus::Cancelled:
        err << "trevano-cli export: cancelled; nothing was written\n";
        return 1;
    case ClipExportStatus::Failed:
        // Failed leaves the switch so the exporter's error is printed below.
        break;
    }
    err << "trevano-cli export: " << DisplayName::singleLine(result.error) << "\n";
    return 1;
}

} // namespace trevano::cli
