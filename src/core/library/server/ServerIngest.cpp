/*
 * Adds the recordings of a card to a server library, one transaction per recording. add() first
 * connects, checks that the server and role may write, migrates the schema and turns off
 * synchronous commit for the session. Then, for each entry, it skips files that cannot be opened
 * and recordings already held unchanged. Otherwise it reads the file, asks trevano.ensure_months
 * for the months its rows fall in, claims the recording row, streams fixes, samples and driving
 * events by COPY, and commits. COPY rows are built as text with PgCopyText, and any DatabaseError
 * becomes a LibraryBuildError that says whether earlier recordings stayed.
 */
#include "core/library/server/ServerIngest.h"

#include "core/events/DrivingEventDetector.h"
#include "core/events/DrivingEventNames.h"
#include "core/library/LibraryMessages.h"
#include "core/library/RecordingFacts.h"
#include "core/library/RecordingIntake.h"
#include "core/library/server/PgConnection.h"
#include "core/library/server/PgCopyText.h"
#include "core/library/server/PgTransaction.h"
#include "core/library/server/ServerSchema.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace trevano {

namespace {

// Column order must match the fix lines written in add(): time, recording, vehicle, seq, speed,
// position.
constexpr const char* kCopyFixes =
    "copy trevano.fixes (recorded_at, recording_id, vehicle_id, seq, speed_mph, position) from stdin";
// Sample lines carry the three g values as tenThousandths integers where fixes have seq, speed and
// position.
constexpr const char* kCopySamples =
    "copy trevano.samples (recorded_at, recording_id, vehicle_id, gx_e4, gy_e4, gz_e4) from stdin";
// Column order matches the fields eventRows writes on each line.
constexpr const char* kCopyEvents =
    "copy trevano.driving_events (vehicle_id, recording_id, seq, kind, start_ms, end_ms, peak, unit, "
    "position) from stdin";

// What the library holds of a folder of the card, to leave alone what it holds as it is.
constexpr const char* kHeldStatement =
    "select r.card_path, r.size_bytes, to_char(r.local_start, 'YYYY-MM-DD HH24:MI:SS'), r.events_found from "
    "trevano.recordings r "
    "join trevano.vehicles v on v.vehicle_id = r.vehicle_id where v.name = $1 and r.path = $2";

// Twenty parameters, bound in the order of the list given at the claim in add(). The second result
// column is null when this call did not claim the recording.
constexpr const char* kClaimStatement =
    "select o_vehicle_id, o_recording_id from trevano.claim_recording($1::text, $2::text, $3::text, "
    "$4::text, "
    "$5::bigint, $6::timestamp, $7::integer, $8::integer, $9::smallint, $10::timestamptz, $11::timestamptz, "
    "$12::smallint, $13::integer, $14::integer, $15::real, $16::integer, $17::integer, $18::integer, "
    "$19::geography, $20::boolean)";

// Ten-thousandths of g: the four decimals the library stores, as a whole number
// (absurd values from a damaged file are held at the integer's limits).
std::int64_t tenThousandths(double g) {
    // Example: 1.23456 g scales to 12345.6 and rounds to 12346. NaN and infinities become 0, and
    // finite values beyond the int32 range are held at ±2147483647, so the result always fits in
    // 32 bits.
    const double scaled = std::round(g * 10000.0);
    constexpr double kLimit = double(std::numeric_limits<std::int32_t>::max());
    return std::int64_t(std::clamp(std::isfinite(scaled) ? scaled : 0.0, -kLimit, kLimit));
}

qint64 monthKey(qint64 utc_ms) {
    const QDate date = QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::UTC).date();
    // Consecutive months differ by one, across years too: December 2023 is 2023 × 12 + 11 = 24287
    // and January 2024 is 24288. This lets add() walk a span of months with ++.
    return qint64(date.year()) * 12 + date.month() - 1;
}

// The COPY rows of a recording's driving events (kinds and units as the events command
// writes them; the position of the peak, or null).
QByteArray eventRows(const std::vector<DrivingEvent>& events, qint64 vehicle_id, qint64 recording_id) {
    QByteArray out;
    // seq numbers events from 0 within one recording, in the detector's order. \N is COPY's null,
    // used for an event without a position.
    int seq = 0;
    for (const DrivingEvent& event : events) {
        PgCopyText::appendInteger(out, vehicle_id);
        out.append('\t');
        PgCopyText::appendInteger(out, recording_id);
        out.append('\t');
        PgCopyText::appendInteger(out, seq++);
        out.append('\t');
        out.append(DrivingEventNames::kindName(event.kind).toLatin1());
        out.append('\t');
        PgCopyText::appendInteger(out, event.start_ms);
        out.append('\t');
        PgCopyText::appendInteger(out, event.end_ms);
        out.append('\t');
        PgCopyText::appendReal(out, event.peak);
        out.append('\t');
        out.append(DrivingEventNames::unitText(event.unit).toUtf8());
        out.append('\t');
        if (event.position)
            PgCopyText::appendPointHex(out, event.position->latitude_deg, event.position->longitude_deg);
        else
            out.append("\\N");
        out.append('\n');
    }
    return out;
}

QString localStartText(const LibraryRecording& recording) {
    // Same shape as the to_char in kHeldStatement, so a held start and this one compare as plain
    // strings.
    return RecordingIntake::localStart(recording).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

ServerIngest::ServerIngest(SampleRecordReader reader, QString vehicle, LibraryPathMap path_map,
                           std::optional<EventDetectionSettings> event_detection)
    : reader_(std::move(reader))
    , vehicle_(std::move(vehicle))
    , path_map_(std::move(path_map))
    , event_detection_(std::move(event_detection)) {}

void ServerIngest::requireWritable(PgConnection& connection) {
    // Both checks take one round trip: column 0 is true on a server in recovery, and column 1 when
    // the session's transactions are read-only.
    const PgResult state = connection.execute(
        QStringLiteral("select pg_is_in_recovery(), current_setting('transaction_read_only') = 'on'"));
    if (state.boolean(0, 0))
        throw DatabaseError(
            QStringLiteral("The library %1 is a read-only copy of another server (a replica): add "
                           "recordings through the primary server. Nothing was changed.")
                .arg(connection.serverText()),
            DatabaseProblem::ReadOnly);
    if (state.boolean(0, 1))
        throw DatabaseError(
            QStringLiteral("The library %1 takes no new recordings through this connection: the "
                           "session is read-only (default_transaction_read_only). Nothing was "
                           "changed.")
                .arg(connection.serverText()),
            DatabaseProblem::ReadOnly);
}

void ServerIngest::requireRightToAdd(PgConnection& connection) {
    bool may_add = false;
    try {
        may_add =
            connection
                .execute(QStringLiteral(
                    "select has_table_privilege('trevano.fixes', 'INSERT') and "
                    "has_table_privilege('trevano.samples', 'INSERT') and "
                    "has_table_privilege('trevano.driving_events', 'INSERT') and (select count(*) = 2 and "
                    "bool_and(has_function_privilege(p.oid, 'EXECUTE')) from pg_catalog.pg_proc p join "
                    "pg_catalog.pg_namespace n on n.oid = p.pronamespace where n.nspname = 'trevano' and "
                    "p.proname in ('claim_recording', 'ensure_months'))"))
                .boolean(0, 0);
    } catch (const DatabaseError& error) {
        // A permission error from the check itself counts as no right to add and leaves may_add
        // false; any other failure propagates unchanged. The count of 2 also requires both
        // functions to exist under those names.
        if (error.problem() != DatabaseProblem::NoPermission)
            throw;
    }
    if (!may_add)
        throw DatabaseError(
            QStringLiteral("Role %1 may only read the library %2: recordings are added by a role "
                           "that may add them (such as a member of %3). Nothing was changed.")
                .arg(connection.user(), connection.serverText(), QLatin1String(ServerSchema::kIngestRole)),
            DatabaseProblem::ReadOnly);
}

BuildResult ServerIngest::add(const LibraryAddress& address, const QList<BuildEntry>& entries,
                              const LibraryBuilder::Progress& progress) const {
    BuildResult result;
    // An empty list returns before any connection is made.
    if (entries.isEmpty()) {
        result.outcome = BuildResult::Outcome::NothingToBuild;
        return result;
    }
    if (vehicle_.trimmed().isEmpty())
        throw LibraryBuildError(
            QStringLiteral(
                "Every recording of the library %1 belongs to a vehicle: name the vehicle whose card "
                "this is (trevano-cli index … --vehicle NAME). Nothing was changed.")
                .arg(address.displayText()));

    std::optional<PgConnection> connection;
    try {
        connection.emplace(address);
        // requireWritable runs before ServerSchema::migrate, so a replica or a read-only session
        // is refused with its own sentence before any schema change is tried.
        requireWritable(*connection);
        ServerSchema::migrate(*connection);
        requireRightToAdd(*connection);
        // A recording's commit does not wait for the disk: a server that crashes moments
        // later may lose the last recordings committed (each whole, never a part of one),
        // and the next ingest adds them again. This session's transactions only.
        connection->execute(QStringLiteral("select set_config('synchronous_commit', 'off', false)"));
    } catch (const DatabaseError& error) {
        // Setup failures become a LibraryBuildError that carries the server's message alone.
        throw LibraryBuildError(error.message());
    }

    QSet<qint64> months_made;
    // The recordings the library holds of each folder of the card: (size, local start) by
    // path, read once per folder.
    struct Held {
        qint64 size_bytes = 0;
        QString local_start;
        bool events_found = false;
    };
    QHash<QString, QHash<QString, Held>> held_by_folder;
    // Queries the held recordings of a folder once and keeps them in held_by_folder. Later entries
    // of the same folder reuse the map without a query.
    const auto heldIn = [&](const QString& folder) -> const QHash<QString, Held>& {
        const auto known = held_by_folder.constFind(folder);
        if (known != held_by_folder.constEnd())
            return *known;
        QHash<QString, Held>& held = held_by_folder[folder];
        const PgResult rows = connection->executePrepared("trevano_held", kHeldStatement, {vehicle_, folder});
        for (int row = 0; row < rows.rowCount(); ++row)
            held.insert(rows.text(row, 0), Held{rows.integer(row, 1), rows.text(row, 2), rows.boolean(row, 3)});
        return held;
    };
    const std::optional<DrivingEventDetector> detector =
        event_detection_ ? std::optional<DrivingEventDetector>(DrivingEventDetector(*event_detection_))
                         : std::nullopt;
    QString current;
    try {
        for (int i = 0; i < entries.size(); ++i) {
            const BuildEntry& entry = entries[i];
            current = entry.name;
            if (progress)
                progress(i, int(entries.size()), entry.name);
            if (const QString reason = RecordingIntake::unopenableReason(entry); !reason.isEmpty()) {
                result.skipped.append({entry.name, entry.folder, reason});
                continue;
            }
            LibraryRecording recording = RecordingIntake::describe(entry);
            // The folder and the file's full path are both stored as mapped by path_map_. The
            // mapped file path is the key held recordings are found by.
            recording.path = path_map_.libraryPath(entry.folder);
            const QString card_path = path_map_.libraryPath(QDir(entry.folder).filePath(entry.name));
            const QString local_start = localStartText(recording);
            const std::int64_t size_bytes = recording.size.toLongLong();

            // A recording the library holds as it is is not read again.
            const QHash<QString, Held>& held = heldIn(recording.path);
            const auto present = held.constFind(card_path);
            // A recording added before its events were looked for is read again for them.
            const bool changed = present != held.constEnd() &&
                                 (present->size_bytes != size_bytes || present->local_start != local_start ||
                                  (!present->events_found && detector));
            if (present != held.constEnd() && !changed) {
                ++result.already_in_library;
                continue;
            }

            const SampleRecords samples = reader_(QDir(entry.folder).filePath(entry.name));
            if (!samples.readable) {
                result.skipped.append({entry.name, entry.folder, samples.error});
                continue;
            }
            const std::vector<std::optional<LibrarySample>> rows = LibrarySample::rowsOf(samples.telemetry);
            const RecordingFacts facts =
                RecordingFacts::of(samples.telemetry, rows, RecordingIntake::localStart(recording));
            // appendUtcTime writes only years 1 to 9999, so a recording whose times fall outside
            // that range is skipped before any row is built.
            if (facts.start_utc_ms < PgCopyText::kEarliestUtc_ms ||
                facts.end_utc_ms > PgCopyText::kLatestUtc_ms) {
                result.skipped.append(
                    {entry.name, entry.folder, QStringLiteral("its time lies outside the years 1 to 9999")});
                continue;
            }

            // The months its rows fall in, each made once (in a transaction of its own, so a
            // recording's transaction never holds the tables' locks that making one takes).
            if (!months_made.contains(monthKey(facts.start_utc_ms)) ||
                !months_made.contains(monthKey(facts.end_utc_ms))) {
                // Only the two end months are tested, and every month between them is inserted
                // together. An entry spanning January to March inserts January, February and
                // March, so a span already made has both ends in months_made.
                connection->executePrepared("trevano_months",
                                            "select trevano.ensure_months($1::timestamptz, $2::timestamptz)",
                                            {QString::fromLatin1(PgCopyText::utcTime(facts.start_utc_ms)),
                                             QString::fromLatin1(PgCopyText::utcTime(facts.end_utc_ms))});
                for (qint64 month = monthKey(facts.start_utc_ms); month <= monthKey(facts.end_utc_ms);
                     ++month)
                    months_made.insert(month);
            }

            QList<TrackFix> track;
            QByteArray fix_rows;
            QByteArray sample_rows;
            fix_rows.reserve(qsizetype(facts.fix_count) * 96);
            sample_rows.reserve(qsizetype(facts.sample_count) * 56);
            qint64 unusable = 0;
            // A first pass counts unusable rows and collects the GPS fixes, in recorded order, for
            // the claim's track. COPY lines are written only after a successful claim.
            for (const std::optional<LibrarySample>& row : rows)
                if (!row)
                    ++unusable;
                else if (row->type == SampleType::Gps)
                    track << TrackFix{row->latitude, row->longitude};

            // BEGIN and the claim in one round trip.
            PgTransaction transaction(*connection, PgTransaction::Begin::Later);
            // The transaction was opened with Begin::Later, so this call sends BEGIN together with
            // the claim; $20 is 1 when events are looked for. On every continue or exception
            // before commit, the PgTransaction destructor rolls the recording back.
            const PgResult claim = connection->beginAndExecutePrepared(
                "trevano_claim", kClaimStatement,
                {vehicle_, card_path, recording.fname, recording.path, size_bytes, local_start,
                 std::int64_t(recording.ctime_date), std::int64_t(recording.ctime_time),
                 std::int64_t(recording.evttype),
                 QString::fromLatin1(PgCopyText::utcTime(facts.start_utc_ms)),
                 QString::fromLatin1(PgCopyText::utcTime(facts.end_utc_ms)), std::int64_t(facts.time_source),
                 std::int64_t(facts.fix_count), std::int64_t(facts.sample_count), facts.max_speed_mph,
                 tenThousandths(facts.max_g[0]), tenThousandths(facts.max_g[1]),
                 tenThousandths(facts.max_g[2]),
                 track.isEmpty() ? SqlValue()
                                 : SqlValue(QString::fromLatin1(PgCopyText::multiPointHex(track))),
                 std::int64_t(detector ? 1 : 0)});
            // Leaving here also rolls back the open transaction, because commit() is never
            // reached.
            if (claim.isNull(0, 1)) {
                // Another ingest added the same recording meanwhile.
                ++result.already_in_library;
                continue;
            }
            const qint64 vehicle_id = claim.integer(0, 0);
            const qint64 recording_id = claim.integer(0, 1);
            int seq = 0;
            // seq numbers only the GPS fixes, from 0, in the same order the track was built.
            for (const std::optional<LibrarySample>& row : rows) {
                if (!row)
                    continue;
                // Fix and sample lines share their first three columns and differ after the
                // vehicle id.
                QByteArray& out = row->type == SampleType::Gps ? fix_rows : sample_rows;
                PgCopyText::appendUtcTime(out, facts.utcOf(row->time_ms));
                out.append('\t');
                PgCopyText::appendInteger(out, recording_id);
                out.append('\t');
                PgCopyText::appendInteger(out, vehicle_id);
                out.append('\t');
                if (row->type == SampleType::Gps) {
                    PgCopyText::appendInteger(out, seq++);
                    out.append('\t');
                    PgCopyText::appendReal(out, row->speed_mph);
                    out.append('\t');
                    PgCopyText::appendPointHex(out, row->latitude, row->longitude);
                } else {
                    PgCopyText::appendInteger(out, tenThousandths(row->gx));
                    out.append('\t');
                    PgCopyText::appendInteger(out, tenThousandths(row->gy));
                    out.append('\t');
                    PgCopyText::appendInteger(out, tenThousandths(row->gz));
                }
                out.append('\n');
            }
            // An empty buffer sends no COPY at all.
            if (!fix_rows.isEmpty())
                connection->copyIn(kCopyFixes, fix_rows);
            if (!sample_rows.isEmpty())
                connection->copyIn(kCopySamples, sample_rows);
            qint64 events_found = 0;
            if (detector) {
                // Detection runs on the telemetry already in memory, inside the recording's
                // transaction. events_found stays 0 without a detector.
                const std::vector<DrivingEvent> events = detector->detect(samples.telemetry).events;
                events_found = qint64(events.size());
                if (!events.empty())
                    connection->copyIn(kCopyEvents, eventRows(events, vehicle_id, recording_id));
            }
            // Counters change only after commit, so result counts just the recordings that reached
            // the library.
            transaction.commit();

            ++result.recordings;
            if (changed)
                ++result.replaced;
            result.samples += facts.fix_count + facts.sample_count;
            result.driving_events += events_found;
            // Adds both the rows LibrarySample::rowsOf could not use and the records the reader
            // did not know.
            result.unusable_samples += unusable + qint64(samples.telemetry.unknown_records);
            result.bytes_read += samples.bytes_read;
        }
    } catch (const DatabaseError& error) {
        // added also counts recordings that were already held, so the message says earlier work
        // stays. Effect is SomeRecordingsAdded only when this run committed at least one
        // recording. current names the entry being handled when the error came.
        const bool added = result.recordings > 0 || result.already_in_library > 0;
        throw LibraryBuildError(
            QStringLiteral("%1 (while adding %2). %3")
                .arg(error.message(), current,
                     added
                         ? QStringLiteral(
                               "The recordings added before it stay in the library, each whole; run "
                               "the same index again to add the rest.")
                         : QStringLiteral("No recording of this card was added; run the same index again.")),
            result.recordings > 0 ? LibraryBuildError::Effect::SomeRecordingsAdded
                                  : LibraryBuildError::Effect::LibraryUnchanged);
    }
    // When every entry was skipped and none was found present, the result is NothingRead, returned
    // rather than thrown.
    if (result.recordings == 0 && result.already_in_library == 0)
        result.outcome = BuildResult::Outcome::NothingRead;
    return result;
}

} // namespace trevano
