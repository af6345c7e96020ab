#include "gui/playback/RecordingOpener.h"

#include "core/card/CardFolderIndex.h"
#include "core/common/DisplayName.h"
#include "core/library/FolderScanner.h"
#include "core/library/RecordingName.h"
#include "core/playback/ContinuousPlay.h"
#include "core/playback/PlayTime.h"
#include "gui/app/AppState.h"
#include "gui/common/UserDialogs.h"
#include "gui/playback/FileListAccess.h"
#include "gui/playback/PlaybackController.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

namespace trevano {

namespace {
const QString kOpenFilter = QStringLiteral("Data Files (*.3gp *.mp4);;All files (*)");

QString missingRearText(const QString& rear_path) {
    return QStringLiteral("The rear view cannot be opened: %1 is not there. The front view plays alone.")
        .arg(DisplayName::singleLine(QDir::toNativeSeparators(rear_path)));
}

// A view of one file, or of several played one after another when there are more.
ViewSource viewOfFiles(const QString& first_file, const std::vector<CardTripView::Part>& files) {
    ViewSource view{first_file};
    if (files.size() > 1)
        for (const CardTripView::Part& file : files)
            view.parts.push_back(ViewPart{file.path, static_cast<std::uint32_t>(file.duration_ms)});
    return view;
}
} // namespace

RecordingOpener::RecordingOpener(Controls controls, AppState& state, PlaybackController& playback,
                                 FileListAccess& file_list, UserDialogs& dialogs, Hooks hooks,
                                 QObject* parent)
    : QObject(parent)
    , controls_(controls)
    , state_(state)
    , playback_(playback)
    , file_list_(file_list)
    , dialogs_(dialogs)
    , hooks_(std::move(hooks)) {
    tmrListPlay_.setObjectName(QStringLiteral("tmrListPlay"));
    tmrListPlay_.setInterval(kListTimerMs);
    tmrPreNextFile_.setObjectName(QStringLiteral("tmrPreNextFile"));
    tmrPreNextFile_.setInterval(kButtonHoldMs);
    connect(&tmrListPlay_, &QTimer::timeout, this, &RecordingOpener::tmrListPlayTimer);
    connect(&tmrPreNextFile_, &QTimer::timeout, this, &RecordingOpener::tmrPreNextFileTimer);
    if (controls_.btnCtrlNextFile)
        connect(controls_.btnCtrlNextFile, &QToolButton::clicked, this,
                &RecordingOpener::btnCtrlNextFileClick);
    if (controls_.btnCtrlPrevFile)
        connect(controls_.btnCtrlPrevFile, &QToolButton::clicked, this,
                &RecordingOpener::btnCtrlPrevFileClick);
    connect(&playback_.player(), &RecordingPlayer::positionChanged, this, &RecordingOpener::showTripFile);
}

QString RecordingOpener::rearFileOf(const QString& folder, const QString& front_file_name) {
    const QString rear = CardFolderIndex::partnerView(folder, front_file_name, ViewRole::Rear);
    // None there: the file the rule names, for saying what is missing.
    return rear.isEmpty() ? QDir(folder).filePath(RecordingName::rearPartnerName(front_file_name)) : rear;
}

std::vector<ViewSource> RecordingOpener::otherMakeViewsOf(const QString& folder, const QString& file_name) {
    if (!FolderScanner::otherMakeFile(folder, file_name))
        return {};
    const CardFolderIndex index = CardFolderIndex::read(folder, CardFolderIndex::Lengths::NotRead);
    const CardRecording* recording = index.recordingOf(file_name);
    if (!recording || recording->views.empty() ||
        recording->views.front().relative_path != QDir(index.folder()).filePath(file_name))
        return {};
    std::vector<ViewSource> views;
    if (recording->views.front().role == ViewRole::Part) {
        views.push_back(
            viewOfFiles(recording->views.front().relative_path, CardFolderIndex::chapterParts(*recording)));
        return views;
    }
    for (const CardView& view : recording->views)
        views.push_back(ViewSource{view.relative_path});
    return views;
}

QString RecordingOpener::sensorFileOf(const QString& folder, const QString& file_name) {
    const QString path = QDir(folder).filePath(file_name);
    if (!FolderScanner::otherMakeFile(folder, file_name))
        return path;
    const CardFolderIndex index = CardFolderIndex::read(folder, CardFolderIndex::Lengths::NotRead);
    const CardRecording* recording = index.recordingOf(file_name);
    // Chapters follow each other, each with its own data: only views of one moment share it.
    if (!recording || recording->views.empty() || recording->views.front().role == ViewRole::Part)
        return path;
    const QString main_view = recording->views.front().relative_path;
    return QFileInfo(main_view).isFile() ? main_view : path;
}

void RecordingOpener::showViews() {
    if (controls_.pnlSubView)
        controls_.pnlSubView->show();
    if (controls_.pnlMainView)
        controls_.pnlMainView->show();
}

std::vector<ViewSource> RecordingOpener::singleFileViews(const QString& path) const {
    // The rear view is the file's second video track, when the last recording used
    // both views; a file the front view cannot play is then reported only once.
    std::vector<ViewSource> views{ViewSource{path, VideoTrackChoice::FirstVideoTrack}};
    if (state_.two_video)
        views.push_back(ViewSource{path, VideoTrackChoice::SecondVideoTrack});
    return views;
}

QString RecordingOpener::tripFileText(int file_count, int file_index, const QString& file_name) {
    const QString name = DisplayName::singleLine(file_name);
    if (file_count <= 1)
        return name;
    // The count first: a long name is cut at the box's right edge.
    return QStringLiteral("Trip of %1 files: %2/%1 %3").arg(file_count).arg(file_index + 1).arg(name);
}

void RecordingOpener::showTripFile(quint32 position_ms) {
    if (trip_files_.empty() || !controls_.lblInfo_CurrentFile)
        return;
    int index = 0;
    while (index + 1 < int(trip_files_.size()) && trip_files_[std::size_t(index) + 1].start_ms <= position_ms)
        ++index;
    if (index == shown_trip_file_)
        return;
    shown_trip_file_ = index;
    controls_.lblInfo_CurrentFile->setText(
        tripFileText(int(trip_files_.size()), index, trip_files_[std::size_t(index)].name));
}

void RecordingOpener::playListRow(int row) {
    switch (ContinuousPlay::actionForRow(file_list_, row)) {
    case ContinuousPlay::RowAction::Nothing:
        return;
    case ContinuousPlay::RowAction::WaitForEnd:
        state_.list_play_row = row;
        state_.list_play_active = true;
        tmrListPlay_.setInterval(kListTimerUncheckedMs);
        tmrListPlay_.start();
        return;
    case ContinuousPlay::RowAction::Open:
        break;
    }
    tmrListPlay_.setInterval(kListTimerMs);
    trip_files_.clear();
    const QString name = file_list_.fileName(row);
    if (controls_.lblInfo_CurrentFile)
        controls_.lblInfo_CurrentFile->setText(DisplayName::singleLine(name));
    if (controls_.pnlMainView)
        controls_.pnlMainView->update();
    if (hooks_.show_information_page)
        hooks_.show_information_page();
    // The folder's kind decides (a file opened by itself may have changed the mode).
    state_.single_file_mode = !state_.rear_files;
    const QString path = QDir(file_list_.folder(row)).filePath(name);
    // Another make's card holds no "_2" files, so its folder reads as single files; its
    // front file still plays with every view its camera wrote beside it (the sensor data is
    // then read as a pair's, as for File Open).
    const std::vector<ViewSource> other_views = otherMakeViewsOf(file_list_.folder(row), name);
    if (!other_views.empty())
        state_.single_file_mode = false;

    // The player confirms a stop before returning, so no pause is needed before the next start.
    playback_.stopPlayback();
    if (hooks_.extract_sensor_track && !hooks_.extract_sensor_track(path))
        return;
    std::vector<ViewSource> views;
    QString missing_rear;
    if (!other_views.empty()) {
        views = other_views;
    } else if (state_.single_file_mode) {
        views = singleFileViews(path);
    } else {
        views.push_back(ViewSource{path, VideoTrackChoice::FirstVideoTrack});
        // The partner by the rule the card scan pairs by (RecordingName); a partner the
        // player cannot open is reported by it, and one that is not there is said here: the
        // rear view is not left black without a word.
        const QString rear = rearFileOf(file_list_.folder(row), name);
        if (QFileInfo(rear).isFile())
            views.push_back(ViewSource{rear, VideoTrackChoice::FirstVideoTrack});
        else
            missing_rear = rear;
    }
    playback_.openRecording(views, FirstViewRule::MayBeMissing);
    if (controls_.pnlSubView)
        controls_.pnlSubView->update();
    showViews();
    if (!missing_rear.isEmpty())
        dialogs_.showMessage(nullptr, MessageKind::Warning, missingRearText(missing_rear));
    state_.list_play_row = row;
    state_.list_play_active = true;
    tmrListPlay_.start();
    playback_.resetTimeText();
    if (controls_.lblMovieCurrentTime)
        controls_.lblMovieCurrentTime->setText(PlayTime::format(0));
    file_list_.selectFileNameCell(row);
}

void RecordingOpener::asgrdFileListDblClickCell(int row, int /*column*/) {
    playListRow(row);
}

void RecordingOpener::btnMOpenClick() {
    const QString path =
        dialogs_.openFileName(nullptr, QStringLiteral("Open"), QDir::homePath(), kOpenFilter);
    if (path.isEmpty())
        return;
    openFile(path);
}

void RecordingOpener::openFile(const QString& path) {
    const QFileInfo file(path);
    trip_files_.clear();
    if (controls_.lblInfo_CurrentFile)
        controls_.lblInfo_CurrentFile->setText(DisplayName::singleLine(file.fileName()));
    if (hooks_.show_information_page)
        hooks_.show_information_page();
    playback_.stopPlayback();
    state_.list_play_active = true;
    // A front file with its rear file beside it (the file list's pairing) plays as the pair,
    // and another make's main view with every view its camera wrote beside it; any other file
    // opened by itself is one file, its rear view its second video track, if any.
    // Another make's cameras are its card layout's views, never the recorder's pair.
    const bool other_make = FolderScanner::otherMakeFile(file.absolutePath(), file.fileName()).has_value();
    const QString rear = other_make ? QString() : rearFileOf(file.absolutePath(), file.fileName());
    const bool pair =
        !other_make && RecordingName::side(file.fileName()) == ViewSide::Front && QFileInfo(rear).isFile();
    const std::vector<ViewSource> other_views =
        other_make ? otherMakeViewsOf(file.absolutePath(), file.fileName()) : std::vector<ViewSource>{};
    state_.single_file_mode = !pair && other_views.empty();
    const QString full_path = file.absoluteFilePath();
    // Another camera of a car's recording plays by itself, with the data its main view holds.
    const QString sensor_path =
        state_.single_file_mode ? sensorFileOf(file.absolutePath(), file.fileName()) : full_path;
    if (hooks_.extract_sensor_track && !hooks_.extract_sensor_track(sensor_path))
        return;
    std::vector<ViewSource> views;
    if (pair)
        views = {ViewSource{full_path, VideoTrackChoice::FirstVideoTrack},
                 ViewSource{rear, VideoTrackChoice::FirstVideoTrack}};
    else if (!other_views.empty())
        views = other_views;
    else
        views = singleFileViews(full_path);
    playback_.openRecording(views);
    if (controls_.pnlSubView)
        controls_.pnlSubView->update();
    showViews();
}

void RecordingOpener::playTripOfRow(int row) {
    if (row < 0 || row >= file_list_.rowCount() || file_list_.fileName(row).isEmpty())
        return;
    playTrip(QDir(file_list_.folder(row)).filePath(file_list_.fileName(row)));
}

void RecordingOpener::playTrip(const QString& path) {
    const QFileInfo file(path);
    const CardFolderIndex index = CardFolderIndex::read(file.absolutePath());
    const CardRecording* recording = index.recordingOf(file.fileName());
    const CardTripTimeline trip = recording ? index.tripTimelineOf(*recording) : CardTripTimeline{};
    if (trip.views.empty()) {
        // No camera's rule reads the file, or the lengths of its trip cannot be read: it
        // plays by itself, as File Open plays it.
        openFile(path);
        return;
    }
    const CardTripView& main_view = trip.views.front();
    // The panel names the file on screen as the trip plays.
    trip_files_.clear();
    std::uint32_t start_ms = 0;
    for (const CardTripView::Part& part : main_view.parts) {
        trip_files_.push_back({start_ms, QFileInfo(part.path).fileName()});
        start_ms += static_cast<std::uint32_t>(part.duration_ms);
    }
    shown_trip_file_ = -1;
    showTripFile(0);
    if (hooks_.show_information_page)
        hooks_.show_information_page();
    playback_.stopPlayback();
    // The trip is one timeline: continuous play does not go on to the list's next row,
    // which is most often the trip's own next file.
    state_.list_play_active = false;
    tmrListPlay_.stop();
    state_.single_file_mode = trip.views.size() < 2;

    // Each file's data begins where the file begins in the main view's timeline.
    std::vector<SensorTrackExtractor::TripPart> sensor_parts;
    std::uint32_t offset_ms = 0;
    for (const CardTripView::Part& part : main_view.parts) {
        sensor_parts.push_back({part.path, offset_ms});
        offset_ms += static_cast<std::uint32_t>(part.duration_ms);
    }
    if (hooks_.extract_trip_sensor_track && !hooks_.extract_trip_sensor_track(sensor_parts))
        return;
    std::vector<ViewSource> views;
    for (const CardTripView& trip_view : trip.views)
        views.push_back(viewOfFiles(trip_view.parts.front().path, trip_view.parts));
    playback_.openRecording(views, FirstViewRule::MayBeMissing);
    if (controls_.pnlSubView)
        controls_.pnlSubView->update();
    showViews();
    playback_.resetTimeText();
    if (controls_.lblMovieCurrentTime)
        controls_.lblMovieCurrentTime->setText(PlayTime::format(0));
}

void RecordingOpener::firstCheckedRow() {
    const int row = ContinuousPlay::firstCheckedRow(file_list_);
    if (row != ContinuousPlay::kNoRow)
        playListRow(row);
}

void RecordingOpener::advance() {
    int new_row = 0;
    const int row = ContinuousPlay::advance(state_.list_play_row, file_list_.rowCount(), new_row);
    state_.list_play_row = new_row;
    if (row != ContinuousPlay::kNoRow) {
        tmrListPlay_.stop();
        playListRow(row);
    }
}

void RecordingOpener::tmrListPlayTimer() {
    if (ContinuousPlay::listTimerDue(playback_.durationSeconds(), playback_.positionSeconds(),
                                     state_.list_play_active))
        advance();
}

void RecordingOpener::btnCtrlNextFileClick() {
    if (!state_.list_play_active)
        return;
    const int row = ContinuousPlay::nextCheckedRow(file_list_, state_.list_play_row);
    if (row != ContinuousPlay::kNoRow)
        playListRow(row);
    if (controls_.btnCtrlNextFile)
        controls_.btnCtrlNextFile->setEnabled(false);
    tmrPreNextFile_.start();
}

void RecordingOpener::btnCtrlPrevFileClick() {
    if (state_.list_play_row - 1 <= 0)
        return;
    if (!state_.list_play_active)
        return;
    const int row = ContinuousPlay::previousCheckedRow(file_list_, state_.list_play_row);
    if (row != ContinuousPlay::kNoRow)
        playListRow(row);
    if (controls_.btnCtrlPrevFile)
        controls_.btnCtrlPrevFile->setEnabled(false);
    tmrPreNextFile_.start();
}

void RecordingOpener::tmrPreNextFileTimer() {
    if (controls_.btnCtrlNextFile && !controls_.btnCtrlNextFile->isEnabled())
        controls_.btnCtrlNextFile->setEnabled(true);
    if (controls_.btnCtrlPrevFile && !controls_.btnCtrlPrevFile->isEnabled())
        controls_.btnCtrlPrevFile->setEnabled(true);
    tmrPreNextFile_.stop();
}

} // namespace trevano
