#pragma once

#include "engine/PlayerRecords.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;
class QWidget;

namespace trevano {

class FileListAccess;
class PlaybackController;
class UserDialogs;
struct AppState;

// Which recording the players show: File Open, a row of the file list, Next File,
// Previous File, and continuous play down the list (rows whose check box is clear
// are passed over).
class RecordingOpener : public QObject {
    Q_OBJECT
public:
    static constexpr int kListTimerMs = 2000;
    static constexpr int kListTimerUncheckedMs = 100;
    static constexpr int kButtonHoldMs = 1000;

    struct Controls {
        QLabel* lblInfo_CurrentFile = nullptr;
        QWidget* pnlMainView = nullptr;
        QWidget* pnlSubView = nullptr;
        QToolButton* btnCtrlNextFile = nullptr;
        QToolButton* btnCtrlPrevFile = nullptr;
        QLabel* lblMovieCurrentTime = nullptr;
    };
    struct Hooks {
        // Reads the recording's sensor data (samples, lists, timeline, charts); false when
        // the recording's data could not be read, which ends the opening.
        std::function<bool(const QString& path)> extract_sensor_track;
        // Makes the information page the active page.
        std::function<void()> show_information_page;
    };

    RecordingOpener(Controls controls, AppState& state, PlaybackController& playback,
                    FileListAccess& file_list, UserDialogs& dialogs, Hooks hooks, QObject* parent = nullptr);

    QTimer& listPlayTimer() { return tmrListPlay_; }
    QTimer& preNextFileTimer() { return tmrPreNextFile_; }

    // Opens one file as File Open does (command line, "Open with").
    void openFile(const QString& path);
    // The rear view's file of a front file: same folder, first 17 characters of the name + "_2.mp4".
    static QString rearFileOf(const QString& folder, const QString& front_file_name);
    // The rear view of another make's front file: the file in the same folder its make's rule
    // reads as the rear view of the same kind started within CardFile::kSameStartTolerance_ms
    // (the nearest start when several are), or "" when there is none. The viewer has two view
    // panels, so a recording's interior and side views are not opened yet.
    static QString otherMakeRearFileOf(const QString& folder, const QString& front_file_name);

public slots:
    void asgrdFileListDblClickCell(int row, int column);
    void btnMOpenClick();
    void btnCtrlNextFileClick();
    void btnCtrlPrevFileClick();
    void tmrListPlayTimer();
    void tmrPreNextFileTimer();
    void firstCheckedRow();
    void advance();

private:
    void playListRow(int row);
    void showViews();
    std::vector<ViewSource> singleFileViews(const QString& path) const;

    Controls controls_;
    AppState& state_;
    PlaybackController& playback_;
    FileListAccess& file_list_;
    UserDialogs& dialogs_;
    Hooks hooks_;
    QTimer tmrListPlay_;
    QTimer tmrPreNextFile_;
};

} // namespace trevano
