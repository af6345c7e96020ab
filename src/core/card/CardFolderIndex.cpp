#include "core/card/CardFolderIndex.h"

#include "core/card/CardMovieDuration.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace trevano {

CardFolderIndex CardFolderIndex::read(const QString& folder, Lengths lengths, const CardTripOptions& options,
                                      const CardLayoutRegistry& registry) {
    CardFolderIndex index;
    index.m_folder = QDir::fromNativeSeparators(QFileInfo(folder).absoluteFilePath());
    const QDir dir(index.m_folder);
    std::vector<CardFile> files;
    // Files only: a pipe or device named like a recording is not a view of one.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        if (std::optional<CardFile> file = registry.read(dir.filePath(entry.fileName())))
            files.push_back(std::move(*file));
    }
    index.m_recordings = CardRecording::group(std::move(files));
    if (lengths == Lengths::Read)
        CardTrip::assign(index.m_recordings, options,
                         [](const QString& path) { return CardMovieDuration::read(path); });
    else
        CardTrip::assign(index.m_recordings, options);
    return index;
}

std::vector<CardTripView::Part> CardFolderIndex::chapterParts(const CardRecording& recording) {
    std::vector<CardTripView::Part> parts;
    for (const CardView& view : recording.views) {
        const std::optional<qint64> duration_ms = CardMovieDuration::read(view.relative_path);
        // A chapter of unknown length ends the recording there: its place is unknown.
        if (!duration_ms || *duration_ms <= 0)
            break;
        parts.push_back({view.relative_path, *duration_ms});
    }
    return parts;
}

QString CardFolderIndex::partnerView(const QString& folder, const QString& file_name, ViewRole role) {
    const CardFolderIndex index = read(folder, Lengths::NotRead);
    const CardRecording* recording = index.recordingOf(file_name);
    if (!recording)
        return QString();
    for (const CardView& view : recording->views)
        if (view.role == role)
            return view.relative_path;
    return QString();
}

const CardRecording* CardFolderIndex::recordingOf(const QString& file_name) const {
    const QString path = QDir(m_folder).filePath(file_name);
    for (const CardRecording& recording : m_recordings)
        for (const CardView& view : recording.views)
            if (view.relative_path == path)
                return &recording;
    return nullptr;
}

CardTripTimeline CardFolderIndex::tripTimelineOf(const CardRecording& recording) const {
    CardTripTimeline timeline;
    qint64 previous_end_ms = 0;
    bool first = true;
    for (const CardRecording& candidate : m_recordings) {
        if (candidate.trip != recording.trip || candidate.layout != recording.layout ||
            candidate.views.empty())
            continue;
        // Without its length a recording's place in the timeline is unknown.
        if (!candidate.duration_ms || *candidate.duration_ms <= 0 || !candidate.start_time.isValid())
            continue;
        const qint64 start_ms = candidate.start_time.toMSecsSinceEpoch();
        // Names give whole seconds and a file runs a little past its nominal length, so the
        // next file of a drive may seem to start up to a second or two before this one
        // ends; one that starts earlier still holds part of the same minutes.
        if (!first && start_ms < previous_end_ms - kOverlapToleranceMs)
            continue;
        first = false;
        previous_end_ms = start_ms + *candidate.duration_ms;
        timeline.recordings.push_back(&candidate);
        timeline.offsets_ms.push_back(timeline.duration_ms);
        timeline.duration_ms += *candidate.duration_ms;
    }
    if (timeline.recordings.empty())
        return timeline;

    // A camera that splits one recording into chapters has one view: every chapter of every
    // recording, one after another, each as long as its own header says.
    if (recording.views.front().role == ViewRole::Part) {
        CardTripView chapters;
        chapters.role = ViewRole::Part;
        timeline.duration_ms = 0;
        for (std::size_t i = 0; i < timeline.recordings.size(); ++i) {
            timeline.offsets_ms[i] = timeline.duration_ms;
            for (const CardTripView::Part& part : chapterParts(*timeline.recordings[i])) {
                chapters.parts.push_back(part);
                timeline.duration_ms += part.duration_ms;
            }
        }
        if (!chapters.parts.empty())
            timeline.views.push_back(std::move(chapters));
        return timeline;
    }

    // A camera missing from one recording cannot keep its place in the others' timeline.
    for (const CardView& view : timeline.recordings.front()->views) {
        CardTripView trip_view;
        trip_view.role = view.role;
        for (const CardRecording* member : timeline.recordings) {
            const auto same_role =
                std::find_if(member->views.begin(), member->views.end(), [&](const CardView& v) {
                    return v.role == view.role && v.part_number == view.part_number;
                });
            if (same_role == member->views.end())
                break;
            // Every camera's part takes the recording's length, so the cameras stay in step
            // across the joins even when one camera's file runs a little longer.
            trip_view.parts.push_back({same_role->relative_path, *member->duration_ms});
        }
        if (trip_view.parts.size() == timeline.recordings.size())
            timeline.views.push_back(std::move(trip_view));
    }
    return timeline;
}

CardTripByNumber CardFolderIndex::tripNumbered(int trip_number, const QString& folder_shown) const {
    CardTripByNumber found;
    const CardRecording* first = nullptr;
    for (const CardRecording& recording : m_recordings) {
        found.trip_count = std::max(found.trip_count, recording.trip);
        if (!first && recording.trip == trip_number)
            first = &recording;
    }
    const QString shown = QDir::toNativeSeparators(folder_shown);
    if (!first) {
        found.missing = found.trip_count == 0 ? CardTripMissing::NoRecordings : CardTripMissing::NoSuchTrip;
        found.error = found.trip_count == 0 ? QStringLiteral("%1 holds no recordings").arg(shown)
                                            : QStringLiteral("%1 has no trip %2 (its trips are 1 to %3)")
                                                  .arg(shown)
                                                  .arg(trip_number)
                                                  .arg(found.trip_count);
        return found;
    }
    found.timeline = tripTimelineOf(*first);
    if (found.timeline.views.empty()) {
        found.missing = CardTripMissing::NoLengths;
        found.error =
            QStringLiteral("the lengths of trip %1's files in %2 cannot be read").arg(trip_number).arg(shown);
    }
    return found;
}

} // namespace trevano
