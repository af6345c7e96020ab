#include "gui/playback/RecordingOpener.h"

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
}

QString RecordingOpener::rearFileOf(const QString& folder, const QString& front_file_name) {
    return QDir(folder).filePath(RecordingName::rearPartnerName(front_file_name));
}

QString RecordingOpener::otherMakeRearFileOf(const QString& folder, const QString& front_file_name) {
    const std::optional<CardFile> front = FolderScanner::otherMakeFile(folder, front_file_name);
    if (!front || front->role != ViewRole::Front || front->join != CardViewJoin::SameStart ||
        !front->start_time.isValid())
        return {};
    QString nearest;
    qint64 nearest_gap_ms = CardFile::kSameStartTolerance_ms + 1;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const std::optional<CardFile> view = FolderScanner::otherMakeFile(folder, name);
        if (!view || view->role != ViewRole::Rear || view->layout != front->layout ||
            view->kind != front->kind || !view->start_time.isValid())
            continue;
        const qint64 gap_ms = qAbs(front->start_time.msecsTo(view->start_time));
        if (gap_ms < nearest_gap_ms) {
            nearest_gap_ms = gap_ms;
            nearest = QDir(folder).filePath(name);
        }
    }
    return nearest;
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
    // front file still plays with the rear view its camera wrote beside it, as a pair (the
    // sensor data is then read as a pair's, as for File Open).
    const QString other_rear = otherMakeRearFileOf(file_list_.folder(row), name);
    if (!other_rear.isEmpty())
        state_.single_file_mode = false;

    // The player confirms a stop before returning, so no pause is needed before the next start.
    playback_.stopPlayback();
    if (hooks_.extract_sensor_track && !hooks_.extract_sensor_track(path))
        return;
    std::vector<ViewSource> views;
    if (!other_rear.isEmpty()) {
        views = {ViewSource{path, VideoTrackChoice::FirstVideoTrack},
                 ViewSource{other_rear, VideoTrackChoice::FirstVideoTrack}};
    } else if (state_.single_file_mode) {
        views = singleFileViews(path);
    } else {
        views.push_back(ViewSource{path, VideoTrackChoice::FirstVideoTrack});
        const QString rear = rearFileOf(file_list_.folder(row), name);
        if (QFileInfo(rear).isFile())
            views.push_back(ViewSource{rear, VideoTrackChoice::FirstVideoTrack});
    }
    playback_.openRecording(views, FirstViewRule::MayBeMissing);
    if (controls_.pnlSubView)
        controls_.pnlSubView->update();
    showViews();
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
    if (controls_.lblInfo_CurrentFile)
        controls_.lblInfo_CurrentFile->setText(DisplayName::singleLine(file.fileName()));
    if (hooks_.show_information_page)
        hooks_.show_information_page();
    playback_.stopPlayback();
    state_.list_play_active = true;
    // A front file with its rear file beside it (the file list's pairing, or the rear view
    // another make's camera wrote beside its front one) plays as the pair; any other file
    // opened by itself is one file, its rear view its second video track, if any.
    QString rear = rearFileOf(file.absolutePath(), file.fileName());
    bool pair = RecordingName::side(file.fileName()) == ViewSide::Front && QFileInfo(rear).isFile();
    if (!pair) {
        rear = otherMakeRearFileOf(file.absolutePath(), file.fileName());
        pair = !rear.isEmpty();
    }
    state_.single_file_mode = !pair;
    const QString full_path = file.absoluteFilePath();
    if (hooks_.extract_sensor_track && !hooks_.extract_sensor_track(full_path))
        return;
    std::vector<ViewSource> views;
    if (pair)
        views = {ViewSource{full_path, VideoTrackChoice::FirstVideoTrack},
                 ViewSource{rear, VideoTrackChoice::FirstVideoTrack}};
    else
        views = singleFileViews(full_path);
    playback_.openRecording(views);
    if (controls_.pnlSubView)
        controls_.pnlSubView->update();
    showViews();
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
