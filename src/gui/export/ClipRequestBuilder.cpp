/*
 * Turns the player's state, the clip's marks and the export dialog's choices into the exporter's
 * ClipRequest, and formats the times and file name the dialog shows. playingOf copies the player's
 * views, their lengths and the sound view; rangeOf clamps the marks to the timeline. build then
 * walks the views in order, naming each by its camera, with a number appended when a camera
 * repeats, listing its files and lengths, and copying the choices and the rest of the playing
 * state across. A view's camera and the timeline's start come from the card layout registry's
 * reading of the first file when it knows the file, else from the file's name.
 */
#include "gui/export/ClipRequestBuilder.h"

#include "core/card/CardFile.h"
#include "core/card/CardLayoutRegistry.h"
#include "core/library/RecordingName.h"
#include "engine/RecordingPlayer.h"

#include <QFileInfo>

#include <algorithm>
#include <set>

namespace trevano {

namespace {

// A chaptered view is named by its first part, a single-file view by its own path.
QString firstPathOf(const ViewSource& view) {
    return view.parts.empty() ? view.path : view.parts.front().path;
}

// Example: 3723000 ms gives 3723 s, 1 h, 2 min and 3 s, so "01:02:03" with ':'; 123000 ms gives
// "02:03". Minutes wrap at 60 because hours are written on their own.
QString timeFor(std::uint32_t ms, QChar separator) {
    const std::uint32_t seconds = ms / 1000;
    const std::uint32_t hours = seconds / 3600;
    const QString minutes_seconds = QStringLiteral("%1%2%3")
                                        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                        .arg(separator)
                                        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutes_seconds;
    return QStringLiteral("%1%2%3").arg(hours, 2, 10, QLatin1Char('0')).arg(separator).arg(minutes_seconds);
}

} // namespace

ClipRequestBuilder::Range ClipRequestBuilder::rangeOf(std::optional<std::uint32_t> start_ms,
                                                      std::optional<std::uint32_t> end_ms,
                                                      std::uint32_t duration_ms) {
    Range range;
    // Both ends are clamped to the duration: start 9000 with no end and a duration of 6000 gives
    // 6000 to 6000.
    range.from_ms = std::min(start_ms.value_or(0), duration_ms);
    range.to_ms = std::min(end_ms.value_or(duration_ms), duration_ms);
    return range;
}

QString ClipRequestBuilder::roleOf(const ViewSource& view) {
    const QString path = firstPathOf(view);
    // Single-file recordings carry the rear camera as their second video track.
    if (view.video_track == VideoTrackChoice::SecondVideoTrack)
        return QStringLiteral("rear");
    // The registry reads the absolute path; a chapter part counts as the front camera, any other
    // role uses the card's role name.
    if (const auto file = CardLayoutRegistry::standard().read(QFileInfo(path).absoluteFilePath())) {
        if (file->role != ViewRole::Part)
            return CardFile::roleName(file->role, file->part_number);
        return QStringLiteral("front");
    }
    // Without a card reading, the name's side decides, and every side but rear is "front".
    return RecordingName::side(QFileInfo(path).fileName()) == ViewSide::Rear ? QStringLiteral("rear")
                                                                             : QStringLiteral("front");
}

QDateTime ClipRequestBuilder::timelineStartOf(const ViewSource& first_view) {
    const QString path = firstPathOf(first_view);
    // The card's start time is used only when valid; otherwise the name's time, which may itself
    // be invalid.
    if (const auto file = CardLayoutRegistry::standard().read(QFileInfo(path).absoluteFilePath()))
        if (file->start_time.isValid())
            return file->start_time;
    return RecordingName::startTime(QFileInfo(path).fileName());
}

QString ClipRequestBuilder::timeText(std::uint32_t ms) {
    // Example: 123456 ms gives 1234 % 10 = 4, so "02:03.4"; 123050 ms gives 0 and just "02:03".
    const std::uint32_t tenth = ms / 100 % 10;
    const QString whole = timeFor(ms, QLatin1Char(':'));
    return tenth == 0 ? whole : QStringLiteral("%1.%2").arg(whole).arg(tenth);
}

QString ClipRequestBuilder::defaultFileName(const ViewSource& first_view, Range range) {
    QString stem = QFileInfo(firstPathOf(first_view)).completeBaseName();
    // A path with no base name still yields a usable name.
    if (stem.isEmpty())
        stem = QStringLiteral("recording");
    // Example: stem "A", 65000 to 3723000 ms gives "A_clip_01-05_01-02-03.mp4"; '-' replaces ':'
    // so the name is valid on every file system.
    return QStringLiteral("%1_clip_%2_%3.mp4")
        .arg(stem, timeFor(range.from_ms, QLatin1Char('-')), timeFor(range.to_ms, QLatin1Char('-')));
}

ClipPlayingState ClipRequestBuilder::playingOf(const RecordingPlayer& player) {
    ClipPlayingState playing;
    playing.views = player.views();
    const RecordingInfo& info = player.info();
    // view_duration_ms runs parallel to views; a view the info does not cover gets 0.
    for (std::size_t view = 0; view < playing.views.size(); ++view)
        playing.view_duration_ms.push_back(view < info.views.size() ? info.views[view].duration_ms : 0);
    playing.duration_ms = info.duration_ms;
    // main_view, units, offset, map and shift keep their defaults for the caller to fill.
    playing.sound_view = player.soundView();
    return playing;
}

ClipRequest ClipRequestBuilder::build(const ClipPlayingState& playing, Range range,
                                      const ClipChoices& choices) {
    ClipRequest request;
    std::set<QString> roles_taken;
    for (std::size_t index = 0; index < playing.views.size(); ++index) {
        const ViewSource& source = playing.views[index];
        ClipView view;
        // Two views of one camera kind still need files of their own names.
        const QString camera = roleOf(source);
        QString role = camera;
        // Example: two front views become "front" and "front2", a third "front3".
        for (int copy = 2; roles_taken.count(role) != 0; ++copy)
            role = QStringLiteral("%1%2").arg(camera).arg(copy);
        roles_taken.insert(role);
        view.role_name = role;
        view.video_track = source.video_track == VideoTrackChoice::SecondVideoTrack ? 1 : 0;
        // A view without parts becomes one part of its own length, or of the timeline's when the
        // lengths list is shorter than the views.
        if (source.parts.empty()) {
            const std::uint32_t duration = index < playing.view_duration_ms.size()
                                               ? playing.view_duration_ms[index]
                                               : playing.duration_ms;
            view.parts.push_back(ClipViewPart{source.path, duration});
        } else {
            for (const ViewPart& part : source.parts)
                view.parts.push_back(ClipViewPart{part.path, part.duration_ms});
        }
        request.views.push_back(std::move(view));
    }
    const int view_count = static_cast<int>(request.views.size());
    // An index outside the views falls back to view 0; with no views both become 0.
    request.main_view = playing.main_view >= 0 && playing.main_view < view_count ? playing.main_view : 0;
    request.sound_view = playing.sound_view >= 0 && playing.sound_view < view_count ? playing.sound_view : 0;
    request.from_ms = range.from_ms;
    request.to_ms = range.to_ms;
    request.layout = choices.layout;
    request.quality = choices.quality;
    request.overlay = choices.overlay;
    request.blur = choices.blur;
    request.sound = choices.sound;
    request.speed_unit = playing.speed_unit;
    // timeline_start stays default when nothing is playing.
    if (!playing.views.empty())
        request.timeline_start = timelineStartOf(playing.views.front());
    // An unknown offset is sent as 0 minutes.
    request.camera_utc_offset_min = playing.camera_utc_offset_min.value_or(0);
    request.map_tiles = playing.map_tiles;
    request.telemetry_shift_ms = playing.telemetry_shift_ms;
    request.output_path = choices.output_path;
    return request;
}

} // namespace trevano
