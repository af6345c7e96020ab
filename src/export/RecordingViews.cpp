/*
 * Builds the views a clip is cut from, either for one file or for a numbered trip in a card
 * folder. For one file, `of` tries three readings in turn. First comes the recorder's front/rear
 * pair, taken when both partner files exist and the file is not another make's. Next is another
 * make's recording, found in the folder's card index. Last is the file alone, with its video
 * tracks counted. Each part's length comes from its movie header, and `finish` then sets the
 * timeline's length from the first view. On any failure the list comes back with `error` set, and
 * no later reading is tried.
 */
#include "export/RecordingViews.h"

#include "core/card/CardFile.h"
#include "core/card/CardFolderIndex.h"
#include "core/card/CardMovieDuration.h"
#include "core/library/FolderScanner.h"
#include "core/library/RecordingName.h"
#include "core/sensor/PositionedFile.h"
#include "core/telemetry/Mp4Movie.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A part with its length from its movie header; false with *error set when it has none.
bool addPart(ClipView& view, const QString& path, QString* error) {
    // A missing length and a length of zero or less are both refused, because a part without a
    // length cannot be placed on the timeline.
    const std::optional<qint64> length = CardMovieDuration::read(path);
    if (!length || *length <= 0) {
        *error = QStringLiteral("cannot read %1: its length is unknown").arg(shown(path));
        return false;
    }
    // The length is clamped to UINT32_MAX before it is narrowed, so a value too large for 32 bits
    // does not wrap round to a short one.
    view.parts.push_back({path, std::uint32_t(std::min<qint64>(*length, UINT32_MAX))});
    return true;
}

// A Part role (a chapter of a split recording) is named "front". Every other role takes the card's
// name for it, with part number 0.
QString roleName(ViewRole role) {
    return role == ViewRole::Part ? QStringLiteral("front") : CardFile::roleName(role, 0);
}

// Only the first view's parts count, and no views gives 0. The reset first means a second call
// gives the same sum instead of doubling it.
void finish(RecordingViewList& list) {
    list.duration_ms = 0;
    if (!list.views.empty())
        for (const ClipViewPart& part : list.views.front().parts)
            list.duration_ms += part.duration_ms;
}

// Returns the number of video tracks. It returns -1, with `*error` set, when the file cannot be
// opened, has no moov box or has no video track.
int videoTracks(const QString& path, QString* error) {
    PositionedFile file;
    if (!file.open(path)) {
        *error = QStringLiteral("cannot read %1: %2").arg(shown(path), file.openError());
        return -1;
    }
    const Mp4Movie movie = Mp4Movie::read(file);
    int count = 0;
    for (const Mp4Track& track : movie.tracks)
        if (track.media_header == Mp4MediaHeader::Video)
            ++count;
    if (!movie.has_moov || count == 0) {
        *error = QStringLiteral("cannot read %1: it holds no video").arg(shown(path));
        return -1;
    }
    return count;
}

} // namespace

RecordingViewList RecordingViews::of(const QString& path) {
    RecordingViewList list;
    const QFileInfo file(path);
    if (!file.exists()) {
        list.error = QStringLiteral("cannot read %1: no such file").arg(shown(path));
        return list;
    }
    if (!file.isFile()) {
        list.error = QStringLiteral("cannot read %1: not a regular file").arg(shown(path));
        return list;
    }
    const QDir folder = file.absoluteDir();
    const QString name = file.fileName();

    // The recorder's pair, whichever of its files was given, as the card scan and the viewer
    // pair them.
    const QString front_path = RecordingName::isRearOnly(name)
                                   ? CardFolderIndex::partnerView(folder.path(), name, ViewRole::Front)
                                   : folder.filePath(name);
    const QString rear_path = CardFolderIndex::partnerView(folder.path(), name, ViewRole::Rear);
    // The pair is used only if both partner paths are non-empty and both are regular files. If
    // not, reading falls through to the other two readings.
    if (!front_path.isEmpty() && !rear_path.isEmpty() && QFileInfo(front_path).isFile() &&
        QFileInfo(rear_path).isFile() && !FolderScanner::otherMakeFile(folder.path(), name)) {
        ClipView front{QStringLiteral("front"), {}, 0};
        ClipView rear{QStringLiteral("rear"), {}, 0};
        // The rear is not read when the front fails. Since `views` is set only after both succeed,
        // a failure leaves `views` empty.
        if (!addPart(front, front_path, &list.error) || !addPart(rear, rear_path, &list.error))
            return list;
        list.views = {front, rear};
        // The start time always comes from the front file's name, even when the rear file was the
        // one given.
        list.start_time = RecordingName::startTime(QFileInfo(front_path).fileName());
        finish(list);
        return list;
    }

    // Another make's recording: the views its camera wrote beside the file.
    if (FolderScanner::otherMakeFile(folder.path(), name)) {
        // The index is read without lengths. Separate views get theirs from addPart on each file.
        const CardFolderIndex index = CardFolderIndex::read(folder.path(), CardFolderIndex::Lengths::NotRead);
        // A file that is not in the index, or whose recording has no views, drops through to being
        // read as a file by itself.
        if (const CardRecording* recording = index.recordingOf(name);
            recording && !recording->views.empty()) {
            list.start_time = recording->start_time;
            // When the first view is a chapter, every chapter of the split recording is joined
            // into a single "front" view.
            if (recording->views.front().role == ViewRole::Part) {
                ClipView chapters{QStringLiteral("front"), {}, 0};
                for (const CardTripView::Part& part : CardFolderIndex::chapterParts(*recording))
                    chapters.parts.push_back({part.path, std::uint32_t(part.duration_ms)});
                if (chapters.parts.empty()) {
                    list.error = QStringLiteral("cannot read %1: its length is unknown").arg(shown(path));
                    return list;
                }
                list.views.push_back(chapters);
            } else {
                for (const CardView& card_view : recording->views) {
                    ClipView view{CardFile::roleName(card_view.role, card_view.part_number), {}, 0};
                    if (!addPart(view, card_view.relative_path, &list.error))
                        return {{}, {}, 0, list.error};
                    list.views.push_back(view);
                }
            }
            finish(list);
            return list;
        }
    }

    // A file by itself: its second video track, when it has one, is the rear view.
    const int tracks = videoTracks(path, &list.error);
    if (tracks < 0)
        return list;
    ClipView front{QStringLiteral("front"), {}, 0};
    if (!addPart(front, file.absoluteFilePath(), &list.error))
        return list;
    list.views.push_back(front);
    // A second video track becomes the rear view. It reuses the front's file and parts, with 1 in
    // the last field where the front has 0.
    if (tracks >= 2)
        list.views.push_back({QStringLiteral("rear"), front.parts, 1});
    list.start_time = RecordingName::startTime(name);
    finish(list);
    return list;
}

RecordingViewList RecordingViews::ofTrip(const QString& folder, int trip_number) {
    RecordingViewList list;
    if (!QFileInfo(folder).isDir()) {
        list.error = QStringLiteral("cannot read %1: not a folder").arg(shown(folder));
        return list;
    }
    // Trips are numbered from 1, and tripNumbered's error is passed through unchanged.
    const CardFolderIndex index = CardFolderIndex::read(folder);
    const CardTripByNumber found = index.tripNumbered(trip_number, folder);
    if (!found.error.isEmpty()) {
        list.error = found.error;
        return list;
    }
    const CardTripTimeline& trip = found.timeline;
    for (const CardTripView& trip_view : trip.views) {
        ClipView view{roleName(trip_view.role), {}, 0};
        for (const CardTripView::Part& part : trip_view.parts)
            view.parts.push_back({part.path, std::uint32_t(std::min<qint64>(part.duration_ms, UINT32_MAX))});
        list.views.push_back(view);
    }
    // front() needs at least one recording in the trip. The code relies on tripNumbered to give
    // one whenever its error is empty.
    list.start_time = trip.recordings.front()->start_time;
    finish(list);
    return list;
}

} // namespace trevano
