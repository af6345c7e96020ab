#include "gui/library/TraceMapWindow.h"

#include "core/common/DisplayName.h"
#include "core/library/DatabaseError.h"
#include "core/library/KmlTraceWriter.h"
#include "core/library/Library.h"
#include "core/library/LibraryDate.h"
#include "core/library/LibraryLocation.h"
#include "core/library/TrackFileError.h"
#include "gui/common/UserDialogs.h"
#include "gui/map/MapWidget.h"

#include "ui_TraceMapWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace trevano {

namespace {

// With no track the map shows the whole world, the way it opens.
constexpr int kWorldZoom = 2;
constexpr GeoPoint kWorldCentre{20, 0};
constexpr int kListWidth_px = 230;
constexpr int kSwatchSize_px = 12;
constexpr int kEntryWashAlpha = 70;

QString pointCountText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(count);
}

} // namespace

// A track as the window shows it: on the map and as an entry of the list.
struct TraceMapWindow::ShownTrack {
    MapTrack map_track; // named as the library names the track (VEHICLE/NAME on a server)
    QString details;    // when it was recorded and how many places it has
    QString path;       // the recording's file
};

const std::vector<QColor>& TraceMapWindow::trackColours() {
    static const std::vector<QColor> colours{
        QColor(0xe6, 0x19, 0x4b), QColor(0x3c, 0xb4, 0x4b), QColor(0x43, 0x63, 0xd8),
        QColor(0xf5, 0x82, 0x31), QColor(0x91, 0x1e, 0xb4), QColor(0x42, 0xd4, 0xf4),
        QColor(0xf0, 0x32, 0xe6), QColor(0xbf, 0xef, 0x45), QColor(0x46, 0x99, 0x90),
        QColor(0x9a, 0x63, 0x24), QColor(0x80, 0x00, 0x00), QColor(0x80, 0x80, 0x00),
        QColor(0x00, 0x00, 0x75), QColor(0xff, 0xe1, 0x19)};
    return colours;
}

TraceMapWindow::TraceMapWindow(UserDialogs& dialogs, QString data_folder, TileSource* tiles, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TraceMapWindow>())
    , dialogs_(dialogs)
    , data_folder_(std::move(data_folder)) {
    ui_->setupUi(this);
    library_address_ = QDir(data_folder_).filePath(QLatin1String(LibraryLocation::kDatabaseFileName));
    setFixedSize(878, 668);
    MapWidget& map = *ui_->wbrGoogleMap;
    map.setTileSource(tiles);
    map.setHoverHighlight(MapWidget::HoverHighlight::On);
    ui_->splTracks->setStretchFactor(0, 0);
    ui_->splTracks->setStretchFactor(1, 1);
    ui_->splTracks->setSizes({kListWidth_px, ui_->splTracks->width() - kListWidth_px});
    ui_->lstTracks->setIconSize(QSize(kSwatchSize_px, kSwatchSize_px));
    // The list follows the pointer itself: an entry highlights its track while the pointer
    // rests on it, and nothing is highlighted once it leaves the entries.
    ui_->lstTracks->viewport()->setMouseTracking(true);
    ui_->lstTracks->viewport()->installEventFilter(this);
    ui_->lstTracks->installEventFilter(this);

    connect(ui_->btnView, &QPushButton::clicked, this, &TraceMapWindow::btnViewClick);
    connect(ui_->btnSearchArea, &QPushButton::toggled, this, &TraceMapWindow::btnSearchAreaClick);
    connect(ui_->btnPlaces, &QPushButton::clicked, this, &TraceMapWindow::placesRequested);
    connect(&map, &MapWidget::areaSelected, this, &TraceMapWindow::searchArea);
    connect(ui_->lstTracks, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ui_->wbrGoogleMap->fitTrack(ui_->lstTracks->row(item)); });
    // The keys move through the list as clicks do.
    connect(ui_->lstTracks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ui_->wbrGoogleMap->fitTrack(row);
    });
    connect(ui_->lstTracks, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { chooseTrack(ui_->lstTracks->row(item)); });
    connect(&map, &MapWidget::trackClicked, this, &TraceMapWindow::chooseTrack);
    connect(&map, &MapWidget::highlightedTrackChanged, this, &TraceMapWindow::markListEntry);
    // What the list says while it has no track to show, in its own place; it takes no clicks.
    hint_ = new QLabel(ui_->lstTracks->viewport());
    hint_->setObjectName(QStringLiteral("lblTracksHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(ui_->lstTracks->viewport());
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(hint_);
    hint_->hide();
    showTracks({});
}

TraceMapWindow::~TraceMapWindow() = default;

QString TraceMapWindow::kmlPath() const {
    return QDir(data_folder_).filePath(QLatin1String(KmlTraceWriter::kFileName));
}

QString TraceMapWindow::databasePath() const {
    return library_address_;
}

void TraceMapWindow::setLibrary(const QString& library_address, const LibraryPathMap& path_map) {
    library_address_ = library_address;
    path_map_ = path_map;
}

void TraceMapWindow::setTileSource(TileSource* tiles) {
    ui_->wbrGoogleMap->setTileSource(tiles);
}

void TraceMapWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TraceMapWindow::FormShow() {
    ui_->btnSearchArea->setChecked(false);
    ui_->lblSearchArea->clear();
    ui_->wbrGoogleMap->setSelectedArea(std::nullopt);
    showTracks({});
    ui_->prgMakeDB->setValue(0);
    // The library's tracks as the window opens, once it is on the screen: "View" is for
    // reading them again and writing trace.kml.
    showHint(QStringLiteral("Reading the library's tracks…"));
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            readTracks(Reading::OnShow);
    });
}

QString TraceMapWindow::hintText() const {
    return hint_->isVisible() ? hint_->text() : QString();
}

void TraceMapWindow::showHint(const QString& text) {
    hint_->setText(text);
    hint_->setVisible(!text.isEmpty());
}

void TraceMapWindow::btnViewClick() {
    // Every track again: the area's choice ends.
    ui_->btnSearchArea->setChecked(false);
    ui_->lblSearchArea->clear();
    ui_->wbrGoogleMap->setSelectedArea(std::nullopt);
    readTracks(Reading::View);
}

void TraceMapWindow::btnSearchAreaClick(bool checked) {
    ui_->wbrGoogleMap->setDragMode(checked ? MapWidget::DragMode::SelectArea : MapWidget::DragMode::Pan);
    if (checked)
        ui_->lblSearchArea->setText(QStringLiteral("Drag a rectangle on the map around the area."));
    else if (!ui_->wbrGoogleMap->selectedArea())
        ui_->lblSearchArea->clear();
}

void TraceMapWindow::searchArea(const GeoBox& area) {
    // One rectangle per click of the button: the map pans again at once.
    ui_->btnSearchArea->setChecked(false);
    const SearchPlace place = SearchPlace::rectangle(area);
    if (const QString problem = place.problem(); !problem.isEmpty()) {
        ui_->lblSearchArea->setText(problem);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QList<LibraryRecording> found;
    try {
        if (!LibraryAddress::looksLikeServer(library_address_) && !QFileInfo::exists(library_address_)) {
            dialogs_.showMessage(this, MessageKind::Information,
                                 QStringLiteral("blackbox.db does not exist. Click MakeDB to create it."));
            return;
        }
        Library library = Library::open(library_address_);
        if (library.requireLibraryTables()) {
            SearchCriteria criteria;
            criteria.place = place;
            found = library.search(criteria);
        }
    } catch (const DatabaseError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
        return;
    }
    // The tracks read when the window opened, of the recordings found: a track is named by
    // its recording (VEHICLE/NAME where the library names vehicles).
    QSet<QString> names;
    for (const LibraryRecording& recording : found) {
        names.insert(recording.fname);
        if (!recording.vehicle.isEmpty())
            names.insert(recording.vehicle + QLatin1Char('/') + recording.fname);
    }
    std::vector<ShownTrack> shown;
    for (const ShownTrack& track : all_tracks_)
        if (names.contains(track.map_track.name))
            shown.push_back(track);
    // Their colours and order as in the whole list, so a track keeps its colour.
    showTracks(shown, Fit::KeepView);
    const QString counted =
        shown.size() == 1 ? QStringLiteral("1 recording") : QStringLiteral("%1 recordings").arg(shown.size());
    ui_->lblSearchArea->setText(
        shown.empty()
            ? QStringLiteral("No recording has a place in this area. Click View for every track.")
            : QStringLiteral("%1 with a place in this area. Click View for every track.").arg(counted));
    showHint(shown.empty() ? QStringLiteral("No recording has a place in the area drawn on the map.")
                           : QString());
}

void TraceMapWindow::readTracks(Reading reading) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // Opening the window says in the list what "View" says in a message.
    const auto tell = [this, reading](MessageKind kind, const QString& message, const QString& hint) {
        showHint(hint);
        if (reading == Reading::View)
            dialogs_.showMessage(this, kind, message);
    };
    all_tracks_.clear();
    if (!LibraryAddress::looksLikeServer(databasePath()) && !QFileInfo::exists(databasePath())) {
        tell(MessageKind::Information,
             QStringLiteral("blackbox.db does not exist. Click MakeDB to create it."),
             QStringLiteral("No library yet.\n\nChoose a folder on the SEARCH page and click MakeDB: the "
                            "tracks of the recordings it indexes show here."));
        return;
    }
    try {
        Library library = Library::open(databasePath());
        const QList<RecordingTrack> tracks = library.hasTables()
                                                 ? library.tracks([this](int index, int count) {
                                                       ui_->prgMakeDB->setRange(0, count - 1);
                                                       ui_->prgMakeDB->setValue(index);
                                                   })
                                                 : QList<RecordingTrack>{};
        if (tracks.isEmpty()) {
            showTracks({});
            tell(MessageKind::Information, QStringLiteral("There are no rows in the database"),
                 QStringLiteral("No GPS track in the library.\n\nIndex recordings with GPS data with MakeDB "
                                "on the SEARCH page, then click View."));
            return;
        }
        // Where each recording is and when it was made, by its name (the name the tracks
        // carry).
        // A track is named by its recording's name, or VEHICLE/NAME where the library
        // names vehicles.
        QHash<QString, LibraryRecording> recordings;
        for (const LibraryRecording& recording : library.allRecordings()) {
            if (!recordings.contains(recording.fname))
                recordings.insert(recording.fname, recording);
            if (!recording.vehicle.isEmpty())
                recordings.insert(recording.vehicle + QLatin1Char('/') + recording.fname, recording);
        }
        std::vector<ShownTrack> shown;
        shown.reserve(size_t(tracks.size()));
        const std::vector<QColor>& colours = trackColours();
        for (const RecordingTrack& track : tracks) {
            ShownTrack entry;
            entry.map_track.name = track.fname;
            entry.map_track.colour = colours[shown.size() % colours.size()];
            entry.map_track.points.reserve(size_t(track.points.size()));
            for (const TrackFix& fix : track.points)
                entry.map_track.points.push_back({fix.latitude, fix.longitude});
            entry.details = pointCountText(track.points.size());
            const auto found = recordings.constFind(track.fname);
            if (found != recordings.cend()) {
                const QDateTime start = LibraryDate::localDateTime(found->ctime_date, found->ctime_time);
                if (start.isValid())
                    entry.details = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                                    QStringLiteral(" \u00b7 ") + entry.details;
                // Where this computer mounts a shared folder.
                entry.path = QDir(path_map_.localPath(found->path)).filePath(found->fname);
            }
            shown.push_back(std::move(entry));
        }
        // The map needs no file: it shows the tracks even when trace.kml cannot be written.
        showHint(QString());
        all_tracks_ = shown;
        showTracks(shown);
        emit traceShown();
        if (reading == Reading::View)
            KmlTraceWriter::save(tracks, kmlPath());
    } catch (const DatabaseError& error) {
        tell(MessageKind::Error, error.message(), DisplayName::multiLine(error.message()));
    } catch (const TrackFileError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
    }
}

void TraceMapWindow::showTracks(const std::vector<ShownTrack>& tracks, Fit fit) {
    MapWidget& map = *ui_->wbrGoogleMap;
    std::vector<MapTrack> map_tracks;
    map_tracks.reserve(tracks.size());
    recording_paths_.clear();
    for (const ShownTrack& track : tracks) {
        map_tracks.push_back(track.map_track);
        recording_paths_.push_back(track.path);
    }
    map.setTracks(std::move(map_tracks));
    // The list is refilled without its signals: filling it is not the user moving in it.
    {
        const QSignalBlocker blocker(ui_->lstTracks);
        ui_->lstTracks->clear();
        for (size_t index = 0; index < tracks.size(); ++index) {
            const ShownTrack& track = tracks[index];
            QPixmap swatch(kSwatchSize_px, kSwatchSize_px);
            swatch.fill(track.map_track.colour);
            // A name from a file: one line, its hidden characters made visible; the list
            // shows it as text, never as markup.
            auto* item = new QListWidgetItem(QIcon(swatch), DisplayName::singleLine(track.map_track.name) +
                                                                QLatin1Char('\n') + track.details);
            // The tooltip is the map's own, the name escaped so it reads as written.
            item->setToolTip(map.toolTipTextFor(int(index)));
            ui_->lstTracks->addItem(item);
        }
    }
    if (fit == Fit::KeepView)
        return;
    if (tracks.empty()) {
        map.setZoom(kWorldZoom);
        map.setCentre(kWorldCentre);
    } else {
        map.fitTracks();
    }
}

void TraceMapWindow::chooseTrack(int track_index) {
    if (track_index < 0 || size_t(track_index) >= recording_paths_.size())
        return;
    const QString path = recording_paths_[size_t(track_index)];
    if (path.isEmpty())
        return;
    // Closed first, so the recording plays in view of the user.
    accept();
    emit recordingChosen(path);
}

void TraceMapWindow::markListEntry(std::optional<int> track_index) {
    // A light wash of the track's colour behind its entry; the text keeps its font, so it
    // keeps its width.
    const std::vector<MapTrack>& tracks = ui_->wbrGoogleMap->tracks();
    for (int row = 0; row < ui_->lstTracks->count(); ++row) {
        QListWidgetItem* item = ui_->lstTracks->item(row);
        if (row == track_index && size_t(row) < tracks.size()) {
            QColor wash = tracks[size_t(row)].colour;
            wash.setAlpha(kEntryWashAlpha);
            item->setBackground(wash);
        } else {
            item->setBackground(QBrush());
        }
    }
    // A track pointed at on the map brings its entry into view; one pointed at in the list
    // is in view already, and the list must not move under the pointer.
    if (track_index && *track_index < ui_->lstTracks->count() && !ui_->lstTracks->viewport()->underMouse())
        ui_->lstTracks->scrollToItem(ui_->lstTracks->item(*track_index));
}

bool TraceMapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->lstTracks->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int row = ui_->lstTracks->indexAt(position).row();
            ui_->wbrGoogleMap->setHighlightedTrack(row >= 0 ? std::optional<int>(row) : std::nullopt);
        } else if (event->type() == QEvent::Leave) {
            ui_->wbrGoogleMap->setHighlightedTrack(std::nullopt);
        }
    } else if (watched == ui_->lstTracks && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui_->lstTracks->currentRow() >= 0) {
            chooseTrack(ui_->lstTracks->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace trevano
