#pragma once

#include "core/library/LibraryPathMap.h"
#include "core/library/SearchPlace.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidgetItem;

namespace Ui {
class TraceMapWindow;
}

namespace trevano {

class TileSource;
class UserDialogs;

// The Road Track window: it opens with the GPS tracks of the library on the map, one colour
// for each recording, with the list of them beside it (or, in the list's place, why there
// is none); "View" reads them again, says what it finds, and writes them to "trace.kml". Pointing at a track
// (on the map or in the list) highlights it; clicking an entry of the list zooms to its track; clicking a
// track, or double-clicking its entry, chooses that recording to play and closes the window;
// "Places…" asks for the named places (placesRequested).
class TraceMapWindow : public QDialog {
    Q_OBJECT
public:
    // Distinct colours for the tracks; recordings beyond them reuse them in turn.
    static const std::vector<QColor>& trackColours();

    // data_folder holds blackbox.db and receives trace.kml. tiles may be null (the tracks
    // are drawn on the plain background); it is not owned.
    TraceMapWindow(UserDialogs& dialogs, QString data_folder, TileSource* tiles, QWidget* parent = nullptr);
    ~TraceMapWindow() override;

    Ui::TraceMapWindow& ui() { return *ui_; }
    // What the list says while it shows no track (empty while it shows tracks).
    QString hintText() const;
    QString kmlPath() const;
    // The library's address: blackbox.db in the data folder, or the one chosen.
    QString databasePath() const;
    // Reads this library from now on (a file's path or a server's URL), finding its
    // recordings on this computer through the path map.
    void setLibrary(const QString& library_address, const LibraryPathMap& path_map);
    // The recording file of each track on the map, in the order of the tracks and the list.
    const std::vector<QString>& recordingPaths() const { return recording_paths_; }

public slots:
    void btnViewClick();
    // "Search this area": while on, a drag on the map draws a rectangle instead of moving
    // the map; the list and the map then show the recordings with a place inside it.
    void btnSearchAreaClick(bool checked);
    void searchArea(const trevano::GeoBox& area);
    void FormShow();
    // The map draws from the new source (the user chose other tiles).
    void setTileSource(trevano::TileSource* tiles);

signals:
    // The map shows the tracks just read (after "View" read the library).
    void traceShown();
    // The user chose the recording at this path (the folder and name the library holds).
    void recordingChosen(const QString& path);
    // "Places…": the user wants to change the named places.
    void placesRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ShownTrack;
    // Opening the window reads the tracks quietly: a missing or empty library is said in
    // the list, not in a message, and trace.kml is written only by "View".
    enum class Reading { OnShow, View };
    void readTracks(Reading reading);
    void showHint(const QString& text);
    enum class Fit { Tracks, KeepView };
    void showTracks(const std::vector<ShownTrack>& tracks, Fit fit = Fit::Tracks);
    void chooseTrack(int track_index);
    void markListEntry(std::optional<int> track_index);

    std::unique_ptr<Ui::TraceMapWindow> ui_;
    UserDialogs& dialogs_;
    QString data_folder_;
    QString library_address_;
    LibraryPathMap path_map_;
    // Every track read from the library: the area search shows some of them.
    std::vector<ShownTrack> all_tracks_;
    std::vector<QString> recording_paths_;
    QLabel* hint_ = nullptr;
};

} // namespace trevano
