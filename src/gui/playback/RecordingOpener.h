#pragma once

#include "core/sensor/SensorTrackExtractor.h"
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
        // The same for a trip: every file's data where the file begins in the trip.
        std::function<bool(const std::vector<SensorTrackExtractor::TripPart>& parts)>
            extract_trip_sensor_track;
        // Makes the information page the active page.
        std::function<void()> show_information_page;
    };

    RecordingOpener(Controls controls, AppState& state, PlaybackController& playback,
                    FileListAccess& file_list, UserDialogs& dialogs, Hooks hooks, QObject* parent = nullptr);

    QTimer& listPlayTimer() { return tmrListPlay_; }
    QTimer& preNextFileTimer() { return tmrPreNextFile_; }

    // Opens one file as File Open does (command line, "Open with").
    void openFile(const QString& path);
    // The rear view's file of a front file: the rear file of its folder that the card scan
    // (trevano-cli scan) joins with it, by the recorder's pairing rule (RecordingName::pairStem:
    // for its usual names the first 17 characters + "_2.mp4"); when there is none, the file
    // that rule names, which is not there.
    static QString rearFileOf(const QString& folder, const QString& front_file_name);
    // Every view of the recording whose main view is another make's file, as its make's rule
    // groups the files of the folder (the same kind, started within
    // CardFile::kSameStartTolerance_ms): front first, then rear, interior and the sides; a
    // recording split into chapters is one view of its chapters. Empty for the recorder's own
    // names, a file no rule reads, or a view that is not the main one (it plays by itself).
    static std::vector<ViewSource> otherMakeViewsOf(const QString& folder, const QString& file_name);
    // The file whose sensor data a file plays with: for another view of another make's
    // recording (a car's side or rear camera), the recording's main view, which holds the
    // car's data, when that file is there; the file itself otherwise (a chapter of a
    // recording split into chapters included: each holds its own part of the data).
    static QString sensorFileOf(const QString& folder, const QString& file_name);

public slots:
    void asgrdFileListDblClickCell(int row, int column);
    void btnMOpenClick();
    void btnCtrlNextFileClick();
    void btnCtrlPrevFileClick();
    void tmrListPlayTimer();
    void tmrPreNextFileTimer();
    void firstCheckedRow();
    void advance();
    // Plays the trip the recording of that file belongs to as one timeline: every recording
    // of it one after another, one slider and one clock for the whole trip, its data on the
    // map and the charts. A file no camera's rule reads plays by itself.
    void playTrip(const QString& path);
    void playTripOfRow(int row);
    // While a trip plays: names the file at the position in lblInfo_CurrentFile.
    void showTripFile(quint32 position_ms);

public:
    // "Trip of 8 files: 3/8 rec_141023_081212_1.mp4" (file_index from 0); the name alone
    // for a trip of one file.
    static QString tripFileText(int file_count, int file_index, const QString& file_name);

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
    // The files of the trip playing (empty otherwise): where each begins in its timeline.
    struct TripFile {
        std::uint32_t start_ms = 0;
        QString name;
    };
    std::vector<TripFile> trip_files_;
    int shown_trip_file_ = -1;
};

} // namespace trevano
