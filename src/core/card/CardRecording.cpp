#include "core/card/CardRecording.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <tuple>

namespace trevano {

namespace {

bool hasRole(const CardRecording& recording, ViewRole role) {
    return std::any_of(recording.views.begin(), recording.views.end(),
                       [role](const CardView& view) { return view.role == role; });
}

void add(CardRecording& recording, const CardFile& file) {
    recording.views.push_back({file.role, file.part_number, file.relative_path});
    if (!file.side_key.isEmpty() && !recording.side_keys.contains(file.side_key))
        recording.side_keys << file.side_key;
}

CardRecording startWith(const CardFile& file) {
    CardRecording recording;
    recording.layout = file.layout;
    recording.kind = file.kind;
    recording.start_time = file.start_time;
    add(recording, file);
    return recording;
}

bool viewBefore(const CardView& a, const CardView& b) {
    return std::tie(a.role, a.part_number, a.relative_path) <
           std::tie(b.role, b.part_number, b.relative_path);
}

bool recordingBefore(const CardRecording& a, const CardRecording& b) {
    const bool a_timed = a.start_time.isValid();
    const bool b_timed = b.start_time.isValid();
    if (a_timed != b_timed)
        return a_timed;
    if (a_timed && a.start_time != b.start_time)
        return a.start_time < b.start_time;
    if (a.layout != b.layout)
        return a.layout < b.layout;
    return a.views.front().relative_path < b.views.front().relative_path;
}

} // namespace

std::vector<CardRecording> CardRecording::group(std::vector<CardFile> files) {
    std::sort(files.begin(), files.end(), [](const CardFile& a, const CardFile& b) {
        const qint64 a_ms = a.start_time.isValid() ? a.start_time.toMSecsSinceEpoch() : 0;
        const qint64 b_ms = b.start_time.isValid() ? b.start_time.toMSecsSinceEpoch() : 0;
        return std::tie(a_ms, a.role, a.part_number, a.relative_path) <
               std::tie(b_ms, b.role, b.part_number, b.relative_path);
    });
    std::vector<CardRecording> recordings;
    // The recording still open for each layout and kind (by start), or for each recording
    // number (by chapter): an index into recordings.
    std::map<std::pair<QString, RecordingKind>, std::size_t> open_by_start;
    QHash<QString, std::size_t> by_chapter;
    QHash<QString, std::size_t> by_name;
    for (const CardFile& file : files) {
        if (file.join == CardViewJoin::Chapters) {
            const QString key = file.layout + QLatin1Char('\n') + file.recording_key;
            const auto found = by_chapter.constFind(key);
            if (found != by_chapter.constEnd()) {
                add(recordings[*found], file);
            } else {
                by_chapter.insert(key, recordings.size());
                recordings.push_back(startWith(file));
            }
            continue;
        }
        if (file.join == CardViewJoin::SameName) {
            // The views of one name: a second file of a role (two names with one stem, such
            // as a copy) is a recording of its own, and the other views stay with the first.
            const QString key = file.layout + QLatin1Char('\n') + file.recording_key;
            const auto found = by_name.constFind(key);
            if (found == by_name.constEnd()) {
                by_name.insert(key, recordings.size());
                recordings.push_back(startWith(file));
            } else if (!hasRole(recordings[*found], file.role)) {
                add(recordings[*found], file);
            } else {
                recordings.push_back(startWith(file));
            }
            continue;
        }
        const auto key = std::make_pair(file.layout, file.kind);
        const auto open = open_by_start.find(key);
        if (open != open_by_start.end()) {
            CardRecording& recording = recordings[open->second];
            const qint64 apart_ms = recording.start_time.msecsTo(file.start_time);
            if (apart_ms <= CardFile::kSameStartTolerance_ms && !hasRole(recording, file.role)) {
                add(recording, file);
                continue;
            }
        }
        open_by_start[key] = recordings.size();
        recordings.push_back(startWith(file));
    }
    for (CardRecording& recording : recordings)
        std::sort(recording.views.begin(), recording.views.end(), viewBefore);
    std::stable_sort(recordings.begin(), recordings.end(), recordingBefore);
    return recordings;
}

std::vector<CardSideFile> CardRecording::attach(std::vector<CardRecording>& recordings,
                                                std::vector<CardSideFile> side_files) {
    // layout + key → the recordings whose files carry it (a car's event folder holds every
    // minute saved with the event), earliest first.
    QHash<QString, std::vector<std::size_t>> owners;
    for (std::size_t i = 0; i < recordings.size(); ++i)
        for (const QString& key : recordings[i].side_keys)
            owners[recordings[i].layout + QLatin1Char('\n') + key].push_back(i);
    std::vector<CardSideFile> unattached;
    for (CardSideFile& side : side_files) {
        const auto found = owners.constFind(side.layout + QLatin1Char('\n') + side.side_key);
        if (found == owners.constEnd()) {
            unattached.push_back(std::move(side));
            continue;
        }
        recordings[found->front()].side_files << side.relative_path;
        if (side.event)
            for (std::size_t i : *found)
                recordings[i].event = side.event;
    }
    return unattached;
}

} // namespace trevano
