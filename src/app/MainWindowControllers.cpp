/*
 * Creates the main window's controllers and wires them together with signals and hook callbacks,
 * so the controllers never reach each other directly. The constructor builds them in dependency
 * order: playback first, then the view layout, the library, the sensor display with its two
 * coalesced updates, the telemetry shift and the recording opener, and finally the offer* steps
 * that add menus, marks and shortcuts. When a recording opens, the opener calls back into
 * extractSensorTrack or extractTripSensorTrack, which fill the shared sensor_data_ and then tell
 * the vehicle panel, the telemetry shift, the sensor display and driving-event detection in turn.
 * closing stops the clip export, the players and the updates in that order, and it runs both on
 * the window's closing signal and from the destructor.
 */
#include "app/MainWindowControllers.h"

#include "app/ProgramWindows.h"
#include "core/events/EventSettingsStore.h"
#include "core/library/LibraryLocation.h"
#include "core/library/TelemetryShiftStore.h"
#include "core/places/NamedPlaceStore.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "core/telemetry/TelemetryShift.h"
#include "gui/app/CoalescedUpdate.h"
#include "gui/app/PageSelector.h"
#include "gui/common/SkinLibrary.h"
#include "gui/common/UserDialogs.h"
#include "gui/common/UserPreferences.h"
#include "gui/events/DrivingEventMarks.h"
#include "gui/events/DrivingEventText.h"
#include "gui/events/DrivingEventsController.h"
#include "gui/events/DrivingEventsWindow.h"
#include "gui/events/EventThresholdsDialog.h"
#include "gui/export/ClipExportController.h"
#include "gui/export/ClipRangeMarks.h"
#include "gui/export/ClipRequestBuilder.h"
#include "gui/library/LibraryController.h"
#include "gui/library/LibrarySetting.h"
#include "gui/library/SearchPage.h"
#include "gui/library/TraceMapWindow.h"
#include "gui/map/MapTilesDialog.h"
#include "gui/map/MapWidget.h"
#include "gui/places/NamedPlacesDialog.h"
#include "gui/playback/FullScreenControlBar.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/VideoView.h"
#include "gui/playback/ViewLayoutController.h"
#include "gui/reports/EcoReportController.h"
#include "gui/reports/EventReportController.h"
#include "gui/reports/MainWindowReportSource.h"
#include "gui/reports/ScreenPrintController.h"
#include "gui/sensor/BigChartWindow.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/SensorDisplayController.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "gui/sensor/TelemetryShiftController.h"
#include "gui/sensor/TelemetryShiftSpinBox.h"
#include "gui/sensor/VehicleSignalPanel.h"
#include "gui/settings/SettingsController.h"
#include "render/map/DrivingEventSymbols.h"
#include "render/map/TileDiskCache.h"
#include "ui_DrivingEventsWindow.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_TraceMapWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QMenu>
#include <QShortcut>
#include <QTableWidget>

#include <algorithm>
#include <limits>

namespace trevano {

// Each controller is made only after the ones it takes by reference, and the hooks set later
// capture this, so every member they call must exist before the first recording opens.
MainWindowControllers::MainWindowControllers(ProgramWindows& windows, QObject* parent)
    : QObject(parent)
    , windows_(windows) {
    MainWindow& main = windows_.main();
    auto& ui = main.ui();
    auto& info = main.infoPage().ui();
    AppState& state = main.state();
    UserDialogs& dialogs = main.dialogs();
    const QString program_folder = QCoreApplication::applicationDirPath();

    // The playback controller gets the buttons, the speed images, the progress slider and the time
    // labels as plain widget pointers gathered into one struct.
    PlaybackControls controls;
    controls.btnCtrlPlay = ui.btnCtrlPlay;
    controls.btnCtrlPause = ui.btnCtrlPause;
    controls.btnCtrlStop = ui.btnCtrlStop;
    controls.btnCtrlFastForward = ui.btnCtrlFastForward;
    controls.btnCtrlFastRewind = ui.btnCtrlFastRewind;
    controls.imgSpeedLeft = ui.imgSpeedLeft;
    controls.imgSpeedRight = ui.imgSpeedRight;
    controls.imgSpeedMinusPlus = ui.imgSpeedMinusPlus;
    controls.imgSpeed1MinusPlus = ui.imgSpeed1MinusPlus;
    controls.trbarProgress = info.trbarProgress;
    controls.lblMovieCurrentTime = info.lblMovieCurrentTime;
    controls.lblMoviePlayEndTime = info.lblMoviePlayEndTime;
    controls.AdvSmoothLedLabel1 = ui.AdvSmoothLedLabel1;
    controls.AdvTrackBar_bright = ui.AdvTrackBar_bright;
    controls.AdvTrackBar_bright2 = ui.AdvTrackBar_bright2;
    controls.pnlMainView = ui.pnlMainView;
    playback_ = std::make_unique<PlaybackController>(controls, state, main.skin(), dialogs);

    // Views 0 and 1 are the main and sub panels, which are passed by name; panels from index 2 up
    // to kViewCount form the extra list. With kViewCount of 4, for example, the list holds panels
    // 2 and 3.
    std::vector<QWidget*> further_view_panels;
    for (int view = 2; view < MainWindow::kViewCount; ++view)
        further_view_panels.push_back(&main.viewPanel(view));
    view_layout_ = std::make_unique<ViewLayoutController>(
        ViewLayoutController::Views{ui.pnlMainView, ui.pnlSubView, ui.ViewIGuide_Shp, ui.Shape1, ui.Shape3,
                                    ui.AdvTrackBar_bright, ui.AdvTrackBar_bright2, ui.AdvTrackBar_Volume,
                                    further_view_panels, ui.Label32, ui.Label33},
        state, *playback_);
    // Layout changes asked for by playback are carried out by the view layout, so the playback
    // controller needs no reference to it.
    connect(playback_.get(), &PlaybackController::layoutRequested, view_layout_.get(),
            &ViewLayoutController::applyLayoutMessage);

    // The move runs before the library controller exists, so the controller opens the database in
    // the data folder and not beside the program.
    moveLibraryFromProgramFolder(program_folder);
    library_ =
        std::make_unique<LibraryController>(main.searchPage(), dialogs, main.skin(), state,
                                            LibraryLocation::databasePath(LibraryLocation::dataFolder()));
    // The about window shows the default database and trace paths, not the library the user
    // picked.
    windows_.about().setLibraryPaths(LibraryLocation::databasePath(), LibraryLocation::tracePath());
    // The ECO Drive Report, made when first opened, reads the library chosen by then.
    windows_.dataPrintOnDemand().onMade([this](EcoReportWindow& window) {
        // Reads library_ when the window is made, which is after the constructor, so it sees
        // whatever setting is current at that moment.
        window.setLibraryAddress(ecoLibraryAddress(library_->librarySetting()));
    });
    // The library the user chose (the file, or a server's), for every window that reads it.
    library_->setLibrarySetting(LibrarySetting::load(library_->librarySetting().file_path));
    // After this line, every later change reaches the same useLibrary through the signal connected
    // next.
    useLibrary(library_->librarySetting());
    connect(library_.get(), &LibraryController::librarySettingChanged, this,
            [this](const LibrarySetting& setting) { useLibrary(setting); });

    // The acceleration display and the map marker are updated on the UI thread, one update
    // per burst of requests with the latest value.
    display_update_ =
        std::make_unique<CoalescedUpdate>([this](int32_t index) { sensor_->displaySampleIndex(index); });
    // The index is ignored here: the map marker reads the current position itself, so only the
    // fact that an update was requested matters.
    map_update_ = std::make_unique<CoalescedUpdate>([this](int32_t) { sensor_->mapMarkerMove(); });
    // Both updates are started while sensor_ is still empty; their callbacks dereference sensor_
    // only when they run, so no request may be made before sensor_ is assigned. A failed start
    // shows an error, and the constructor carries on regardless.
    startUpdate(*display_update_);
    startUpdate(*map_update_);
    // The sensor display gets the shared sensor_data_ and both coalesced updates, so it is the one
    // that posts requests to them.
    sensor_ = std::make_unique<SensorDisplayController>(SensorDisplayServices{
        main.infoPage(), main.skin(), state, dialogs, sensor_data_, *display_update_, *map_update_,
        ui.AdvSmoothLedLabel1, &windows_.chartBigOnDemand(), windows_.mapTiles().source()});
    // Later changes of the tile source go to the sensor display; the source at construction is
    // passed in the services above.
    connect(&windows_.mapTiles(), &MapTileService::sourceChanged, sensor_.get(),
            &SensorDisplayController::setMapTileSource);
    // The big chart window is made on demand and reads the same G-sensor and GPS lists in place.
    windows_.chartBigOnDemand().onMade(
        [this](BigChartWindow& window) { window.setSensorLists(&sensor_data_.gsensor, &sensor_data_.gps); });
    // The sensor display asks playback whether the slider is being dragged and what the time text
    // is, instead of holding a reference to it.
    sensor_->setProgressDragSource([this] { return playback_->progressDragging(); });
    sensor_->setTimeTextSource([this] { return playback_->timeText(); });
    connect(playback_.get(), &PlaybackController::speedChanged, sensor_.get(),
            &SensorDisplayController::showPlaybackSpeed);
    // The data shift of the open recording, kept in the viewer's library or preferences.
    telemetry_shift_ = std::make_unique<TelemetryShiftController>(TelemetryShiftServices{
        *info.spnDataShift, sensor_data_, *sensor_, dialogs, &main,
        [slider = info.trbarProgress] { return slider->value(); },
        TelemetryShiftStore(LibraryLocation::databasePath(LibraryLocation::dataFolder()),
                            TelemetryShiftPreferences::defaultPath())});
    // The library table and, below, the vehicle panel both follow the speed unit chosen on the
    // sensor display.
    connect(sensor_.get(), &SensorDisplayController::speedUnitChanged, library_.get(),
            &LibraryController::setSpeedUnit);
    // A car's own signals beside the G values, when the recording has them.
    vehicle_panel_ = std::make_unique<VehicleSignalPanel>(main.infoPage(), sensor_data_);
    // The unit is set once now because the signal only reports later changes.
    vehicle_panel_->setSpeedUnit(sensor_->speedUnit());
    connect(sensor_.get(), &SensorDisplayController::speedUnitChanged, vehicle_panel_.get(),
            &VehicleSignalPanel::setSpeedUnit);
    // The GPS read-out of the new second first, then the end detection (which may open the next row).
    connect(info.trbarProgress, &QSlider::valueChanged, sensor_.get(),
            &SensorDisplayController::trbarProgressChange);
    // Qt calls the slots of one signal in the order they were connected, so this connection has to
    // stay after the sensor's for the existing order to hold.
    connect(info.trbarProgress, &QSlider::valueChanged, playback_.get(),
            &PlaybackController::trbarProgressChange);
    // On release after a drag, the sensor display is also told about the slider's final value.
    connect(playback_.get(), &PlaybackController::progressReleased, sensor_.get(),
            &SensorDisplayController::trbarProgressChange);

    // The opener calls back into this class to read sensor data and to switch pages, so it needs
    // no reference to the sensor or the page controls.
    RecordingOpener::Hooks opener_hooks;
    opener_hooks.extract_sensor_track = [this](const QString& path) { return extractSensorTrack(path); };
    opener_hooks.extract_trip_sensor_track =
        [this](const std::vector<SensorTrackExtractor::TripPart>& parts) {
            return extractTripSensorTrack(parts);
        };
    opener_hooks.show_information_page = [&main] {
        main.pageSelector().setActivePage(PageSelector::Page::Information);
    };
    opener_ = std::make_unique<RecordingOpener>(
        RecordingOpener::Controls{info.lblInfo_CurrentFile, ui.pnlMainView, ui.pnlSubView, ui.btnCtrlNextFile,
                                  ui.btnCtrlPrevFile, info.lblMovieCurrentTime},
        state, *playback_, library_->fileList(), dialogs, opener_hooks);
    // File Open starts where recordings came from last (this run or an earlier one).
    connect(ui.btnMOpen, &QToolButton::clicked, opener_.get(), [this, &dialogs] {
        // An empty preference, such as on the first run, makes the dialog start in the home
        // folder.
        const QString start = UserPreferences::recordingFolder();
        const QString path =
            dialogs.openFileName(nullptr, QStringLiteral("Open"), start.isEmpty() ? QDir::homePath() : start,
                                 QStringLiteral("Data Files (*.3gp *.mp4);;All files (*)"));
        // An empty path means the dialog was cancelled; the folder preference is left unchanged.
        if (path.isEmpty())
            return;
        // The folder is stored before opening, so it is remembered even if the file then fails to
        // open.
        UserPreferences::setRecordingFolder(QFileInfo(path).absolutePath());
        opener_->openFile(path);
    });
    // A drop does what "Folder" or File Open would do with that path.
    connect(&main, &MainWindow::folderDropped, library_.get(), &LibraryController::chooseFolder);
    connect(&main, &MainWindow::recordingDropped, opener_.get(), &RecordingOpener::openFile);
    // A row request acts like a double click on column 2 of that row.
    connect(library_.get(), &LibraryController::playListRowRequested, opener_.get(),
            [this](int row) { opener_->asgrdFileListDblClickCell(row, 2); });
    connect(library_.get(), &LibraryController::playTripRowRequested, opener_.get(),
            &RecordingOpener::playTripOfRow);
    connect(library_.get(), &LibraryController::firstCheckedRowRequested, opener_.get(),
            &RecordingOpener::firstCheckedRow);
    connect(library_.get(), &LibraryController::haltPlaybackRequested, playback_.get(),
            &PlaybackController::haltPlayback);

    // Playback reports each shown frame, rewinds and the end of a file through these hooks;
    // advance lets the opener move on to the next file.
    PlaybackController::Hooks playback_hooks;
    playback_hooks.frame_shown = [this](std::uint32_t time_ms) { sensor_->frameShown(time_ms); };
    playback_hooks.reset_last_shown_second = [this] { sensor_->resetLastShownSecond(); };
    playback_hooks.advance = [this] { opener_->advance(); };
    playback_hooks.first_checked_row = [this] {
        // A hint is shown when no row is checked, and then the opener starts the first checked
        // row.
        library_->hintWhenNothingChecked(QStringLiteral("Play"));
        opener_->firstCheckedRow();
    };
    playback_hooks.rewound = [this] { sensor_->showRecordingStart(); };
    playback_->setHooks(playback_hooks);
    std::vector<FrameSink*> view_sinks;
    // Every view, including views 0 and 1, becomes a frame sink for the players opened next.
    for (int view = 0; view < MainWindow::kViewCount; ++view)
        view_sinks.push_back(&main.view(view));
    playback_->openPlayers(view_sinks);

    settings_ = std::make_unique<SettingsController>(dialogs, windows_.settingOnDemand());
    connect(ui.btnMSetting, &QToolButton::clicked, settings_.get(), &SettingsController::btnMSettingClick);

    // Same index range as further_view_panels, but this collects the views themselves rather than
    // their panels, for screen prints.
    std::vector<QWidget*> further_views;
    for (int view = 2; view < MainWindow::kViewCount; ++view)
        further_views.push_back(&main.view(view));
    // The report source reads the live widgets and the state when a report is made; the two
    // lambdas give the current map position and the paths of the files shown in the views.
    report_source_ = std::make_unique<MainWindowReportSource>(MainWindowReportParts{
        main.mainView(), main.subView(), *info.lblGX, *info.lblGY, *info.lblGZ, *info.lblInfo_Time,
        *info.chartGSensor, info.wbrGoogleMap, ui.AdvSmoothLedLabel1,
        [this] { return sensor_->mapPosition(); }, state, further_views,
        [this] {
            // One path per view of the player, in view order.
            std::vector<QString> files;
            for (const ViewSource& view : playback_->player().views())
                files.push_back(view.path);
            return files;
        }});
    // The three report controllers share report_source_, which must outlive them; it is declared
    // as a member and made before them.
    eco_report_ = std::make_unique<EcoReportController>(windows_.dataPrintOnDemand(), dialogs);
    connect(ui.btnMDataPrint, &QToolButton::clicked, eco_report_.get(),
            &EcoReportController::btnMDataPrintClick);
    screen_print_ = std::make_unique<ScreenPrintController>(windows_.imagePrint(), *report_source_, dialogs);
    connect(ui.btnMImagePrint, &QToolButton::clicked, screen_print_.get(),
            &ScreenPrintController::btnMImagePrintClick);
    event_report_ = std::make_unique<EventReportController>(windows_.collectImage(), *report_source_);
    connect(ui.btnMCapture, &QToolButton::clicked, event_report_.get(),
            &EventReportController::btnMCaptureClick);
    // The trace map window opens modally from SpeedButton2.
    connect(ui.SpeedButton2, &QToolButton::clicked, this,
            [this, &dialogs] { dialogs.runModal(&windows_.traceMap()); });
    // The window has closed itself; the opener reports a recording that is gone.
    connect(&windows_.traceMap(), &TraceMapWindow::recordingChosen, opener_.get(),
            &RecordingOpener::openFile);

    // The window's first showing and its closing go to this object's formShown and closing.
    connect(&main, &MainWindow::formShown, this, &MainWindowControllers::formShown);
    connect(&main, &MainWindow::closing, this, &MainWindowControllers::closing);

    // The order of the offer steps counts: offerDrivingEvents makes its marks before
    // offerClipExport makes the clip marks, so the clip's handles are drawn on top, and
    // offerFullScreen and addShortcuts use controllers made above.
    sensor_->initializeMap();
    offerMapTilesChoice(info.wbrGoogleMap);
    offerMapTilesChoice(windows_.traceMap().ui().wbrGoogleMap);
    offerPlayTrip(library_->fileList().table());
    offerDrivingEvents();
    offerPlacesAndThresholds();
    offerClipExport();
    offerFullScreen();
    addShortcuts();
}

// Needs view_layout_, playback_ and sensor_, so it runs after they are made.
void MainWindowControllers::offerFullScreen() {
    // The views take the window's room at any size; on the whole screen a bar holds the
    // controls. The window says where the views go and whether it fills the screen.
    MainWindow& main = windows_.main();
    auto& ui = main.ui();
    auto& info = main.infoPage().ui();
    // The current area is applied once by hand; later changes arrive through viewAreaChanged.
    view_layout_->setViewArea(main.viewArea(), main.viewMargins());
    connect(&main, &MainWindow::viewAreaChanged, view_layout_.get(), &ViewLayoutController::setViewArea);
    // The layout asks the window to enter or leave full screen, and the window reports back
    // through fullScreenShown, which both the layout and the bar follow.
    connect(view_layout_.get(), &ViewLayoutController::fullScreenRequested, &main,
            &MainWindow::setFullScreenShown);
    connect(&main, &MainWindow::fullScreenShown, view_layout_.get(),
            &ViewLayoutController::setFullScreenShown);
    // The bar drives the same playback controller and mirrors the same progress slider and
    // end-time label, reusing the play and pause icons of the window's buttons.
    full_screen_bar_ = new FullScreenControlBar(*playback_, *info.trbarProgress, *info.lblMoviePlayEndTime,
                                                ui.btnCtrlPlay->icon(), ui.btnCtrlPause->icon(), main);
    main.setFullScreenBar(full_screen_bar_);
    connect(&main, &MainWindow::fullScreenShown, full_screen_bar_, &FullScreenControlBar::setActive);
    connect(full_screen_bar_, &FullScreenControlBar::leaveRequested, view_layout_.get(),
            &ViewLayoutController::leaveFullScreen);
    // The bar shows the speed that the sensor display reports.
    connect(sensor_.get(), &SensorDisplayController::speedShown, full_screen_bar_,
            &FullScreenControlBar::showSpeed);
}

// Covers the case where the window's closing signal never came.
MainWindowControllers::~MainWindowControllers() {
    closing();
}

// The trace map always follows the setting; the ECO report only does if it has already been made,
// and otherwise the onMade hook in the constructor covers it.
void MainWindowControllers::useLibrary(const LibrarySetting& setting) {
    windows_.traceMap().setLibrary(setting.address(), setting.path_map);
    if (EcoReportWindow* report = windows_.dataPrintOnDemand().ifMade())
        report->setLibraryAddress(ecoLibraryAddress(setting));
}

// For example, a file library gives an empty address, while a server library gives
// setting.address().
QString MainWindowControllers::ecoLibraryAddress(const LibrarySetting& setting) {
    // The ECO Drive Report reads the file it always read unless a server is chosen.
    return setting.isServer() ? setting.address() : QString();
}

// Returns false after telling the user when the worker cannot start.
bool MainWindowControllers::startUpdate(CoalescedUpdate& update) {
    if (!update.start()) {
        windows_.main().dialogs().showMessage(&windows_.main(), MessageKind::Error,
                                              QStringLiteral("Thread still executing"));
        return false;
    }
    return true;
}

// Each move that failed adds a line "from: reason", with the path in native separators; moves that
// succeeded or had nothing to do add nothing.
void MainWindowControllers::moveLibraryFromProgramFolder(const QString& program_folder) {
    QStringList not_moved;
    for (const LibraryLocation::Move& move :
         LibraryLocation::moveFromProgramFolder(program_folder, LibraryLocation::dataFolder())) {
        if (move.outcome == LibraryLocation::Move::Outcome::NotMoved)
            not_moved << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(move.from), move.reason);
    }
    // Nothing is shown when every move succeeded.
    if (not_moved.isEmpty())
        return;
    windows_.main().dialogs().showMessage(
        &windows_.main(), MessageKind::Warning,
        QStringLiteral("The library files beside the program could not be moved to %1, and were left where "
                       "they are:\n%2")
            .arg(QDir::toNativeSeparators(LibraryLocation::userDataFolder()),
                 not_moved.join(QLatin1Char('\n'))));
}

// Returns false only when decoding failed; an unreadable sensor track still returns true, so the
// player can try the file.
bool MainWindowControllers::extractSensorTrack(const QString& path) {
    AppState& state = windows_.main().state();
    // The file mode and the decimal-comma choice come from the shared AppState.
    const RecordingFileMode mode =
        state.single_file_mode ? RecordingFileMode::SingleFile : RecordingFileMode::TwoFile;
    const SensorExtractionResult result = SensorTrackExtractor::extract(
        path, mode, state.decimal_comma_mode, sensor_data_,
        [this](const GSensorList& gsensor, const GpsList& gps) { sensor_->refreshCharts(gsensor, gps); });
    // two_video is overwritten only when the read reports it; otherwise the earlier value stays.
    if (result.read.two_video)
        state.two_video = *result.read.two_video;
    switch (result.outcome) {
    case SensorExtractionOutcome::Extracted:
        // The car panel first: it takes part of the map's place, which the track is fitted to.
        vehicle_panel_->recordingOpened();
        // The shift for this path is loaded before the sensor display redraws, so the first
        // picture already uses it.
        telemetry_shift_->recordingRead(path);
        sensor_->recordingOpened();
        // The telemetry is read already; finding its events takes milliseconds.
        driving_events_->setSettings(eventSettings());
        // Detection uses the settings just reloaded, so threshold changes made since the last
        // recording apply.
        driving_events_->detectRecording(sensor_data_.telemetry);
        return true;
    case SensorExtractionOutcome::Unreadable:
        // The lists stay as they were; the player says whether it can show the file.
        driving_events_->clear();
        telemetry_shift_->recordingClosed();
        return true;
    case SensorExtractionOutcome::DecodeFailed:
        driving_events_->clear();
        telemetry_shift_->recordingClosed();
        windows_.main().dialogs().showMessage(&windows_.main(), MessageKind::Error, result.error);
        return false;
    }
    // Reached only for an outcome outside the three handled above.
    return false;
}

// Always returns true: damaged files of a trip only bring a warning.
bool MainWindowControllers::extractTripSensorTrack(const std::vector<SensorTrackExtractor::TripPart>& parts) {
    AppState& state = windows_.main().state();
    const RecordingFileMode mode =
        state.single_file_mode ? RecordingFileMode::SingleFile : RecordingFileMode::TwoFile;
    const SensorExtractionResult result = SensorTrackExtractor::extractTrip(
        parts, mode, state.decimal_comma_mode, sensor_data_,
        [this](const GSensorList& gsensor, const GpsList& gps) { sensor_->refreshCharts(gsensor, gps); });
    if (result.read.two_video)
        state.two_video = *result.read.two_video;
    // Panels are told unconditionally, even when some parts failed, since the data of the other
    // files is shown.
    vehicle_panel_->recordingOpened();
    // A trip's shift is kept by its first file.
    telemetry_shift_->recordingRead(parts.empty() ? QString() : parts.front().path);
    sensor_->recordingOpened();
    // The trip's files are read again, joined on its timeline, off the window's thread. Each
    // file plays up to where the next begins; the last one to its end.
    std::vector<TimelinePart> timeline;
    // Worked example: offsets 0, 60000 and 120000 give durations 60000, 60000 and UINT32_MAX minus
    // 120000, the last meaning to its end. An offset not above the one before gives that part a
    // duration of 0.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::uint32_t offset_ms = parts[i].offset_ms;
        const std::uint32_t next_ms =
            i + 1 < parts.size() ? parts[i + 1].offset_ms : std::numeric_limits<std::uint32_t>::max();
        timeline.push_back({parts[i].path, offset_ms, next_ms > offset_ms ? next_ms - offset_ms : 0});
    }
    driving_events_->setSettings(eventSettings());
    driving_events_->detectTrip(std::move(timeline));
    // The trip still plays: the other files' data is shown, and the user hears which file's
    // data stopped early.
    if (!result.error.isEmpty())
        windows_.main().dialogs().showMessage(
            &windows_.main(), MessageKind::Warning,
            QStringLiteral("The sensor data of some files of the trip is damaged; it is shown up to the "
                           "damage:\n%1")
                .arg(result.error));
    return true;
}

// The action is owned by the table and added to it, so its Ctrl+T works anywhere in the window.
void MainWindowControllers::offerPlayTrip(QTableWidget& list) {
    // The trip of the row under the mouse (or the current row, from the keyboard) plays as
    // one timeline.
    auto* play_trip = new QAction(QStringLiteral("Play Trip"), &list);
    play_trip->setObjectName(QStringLiteral("actPlayTrip"));
    play_trip->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    play_trip->setShortcutContext(Qt::WindowShortcut);
    // The table's current row: a trip's own row or a recording's (the list counts rows from 1).
    connect(play_trip, &QAction::triggered, this, [this, &list] {
        // The table row is turned into the list's recording row before the opener plays that row's
        // trip.
        opener_->playTripOfRow(library_->fileList().recordingRowOfTableRow(list.currentRow()));
    });
    list.addAction(play_trip);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&list, &QWidget::customContextMenuRequested, this, [&list, play_trip](const QPoint& at) {
        // A click below the last row gives -1, and then no menu appears.
        const int row = list.rowAt(at.y());
        if (row < 0)
            return;
        // Making the clicked row current is what lets the action, which reads currentRow, play
        // that row. The column is kept, or 0 when there is none.
        list.setCurrentCell(row, list.currentColumn() < 0 ? 0 : list.currentColumn());
        QMenu menu(&list);
        menu.addAction(play_trip);
        menu.exec(list.viewport()->mapToGlobal(at));
    });
}

// Called for the information page's map and the trace map's.
void MainWindowControllers::offerMapTilesChoice(QWidget* map) {
    // Every map offers the choice of where its tiles come from in its context menu.
    auto* choose = new QAction(QStringLiteral("Map Tiles..."), map);
    choose->setObjectName(QStringLiteral("actMapTiles"));
    connect(choose, &QAction::triggered, this, [this, map] {
        // A new dialog is made for each use on the stack, parented to the map's window, and is
        // gone when the modal run ends.
        MapTilesDialog dialog(windows_.main().dialogs(), windows_.mapTiles(), map->window());
        windows_.main().dialogs().runModal(&dialog);
    });
    map->addAction(choose);
    // With ActionsContextMenu, the widget's actions, here the one just added, make up its context
    // menu.
    map->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void MainWindowControllers::offerClipExport() {
    MainWindow& main = windows_.main();
    auto& ui = main.ui();
    // The marks draw on the progress slider, so their positions are in the slider's milliseconds.
    clip_marks_ = new ClipRangeMarks(*main.infoPage().ui().trbarProgress);
    // Marks belong to the recording they were set on: a closed or newly opened one has none.
    connect(&playback_->player(), &RecordingPlayer::stateChanged, clip_marks_, [this](PlaybackState state) {
        // Only the change to Idle clears the marks; pausing or playing keeps them.
        if (state == PlaybackState::Idle)
            clip_marks_->clear();
    });
    connect(&playback_->player(), &RecordingPlayer::opened, clip_marks_, &ClipRangeMarks::clear);
    clip_export_ = std::make_unique<ClipExportController>(
        main.dialogs(), main, *clip_marks_, [this]() -> std::optional<ClipPlayingState> {
            const RecordingPlayer& player = playback_->player();
            if (player.state() == PlaybackState::Idle || player.viewCount() == 0)
                return std::nullopt;
            ClipPlayingState playing = ClipRequestBuilder::playingOf(player);
            playing.main_view = view_layout_->mainView();
            playing.speed_unit = SpeedUnitSetting::load();
            // The first GPS fix that has a camera UTC offset sets it; fixes without one are
            // skipped.
            for (const GpsInfo& fix : sensor_data_.gps)
                if (fix.camera_utc_offset_min) {
                    playing.camera_utc_offset_min = *fix.camera_utc_offset_min;
                    break;
                }
            playing.telemetry_shift_ms = telemetry_shift_->shiftMs();
            const TileSourceChoice& tiles = windows_.mapTiles().choice();
            // An MBTiles file wins; otherwise the disk cache folder for the tile server's URL
            // template is used.
            playing.map_tiles = !tiles.mbtiles_path.isEmpty()
                                    ? tiles.mbtiles_path
                                    : TileDiskCache::defaultFolder(tiles.url_template);
            return playing;
        });
    connect(ui.btnMarkIn, &QToolButton::clicked, this, [this] { markClipAtPosition(RangeMark::Start); });
    connect(ui.btnMarkOut, &QToolButton::clicked, this, [this] { markClipAtPosition(RangeMark::End); });
    connect(ui.btnExportClip, &QToolButton::clicked, clip_export_.get(),
            &ClipExportController::exportClipClick);
    // The action is added to the main window so that Ctrl+E works anywhere in it, like the button.
    auto* export_clip = new QAction(QStringLiteral("Export Clip"), &main);
    export_clip->setObjectName(QStringLiteral("actExportClip"));
    export_clip->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    export_clip->setShortcutContext(Qt::WindowShortcut);
    connect(export_clip, &QAction::triggered, clip_export_.get(), &ClipExportController::exportClipClick);
    main.addAction(export_clip);
    // One export at a time: the button says so while one runs.
    connect(clip_export_.get(), &ClipExportController::runningChanged, ui.btnExportClip,
            [button = ui.btnExportClip](bool running) {
                // While one export runs the button is disabled; running false restores the text
                // and the tooltip.
                button->setEnabled(!running);
                button->setText(running ? QStringLiteral("Exporting…") : QStringLiteral("Export clip"));
                button->setToolTip(running ? QStringLiteral("A clip is being exported: one at a time")
                                           : QStringLiteral("Export clip (Ctrl+E)"));
            });
}

// Both settings are read from storage on each call, so a change in either reaches the next
// detection.
EventDetectionSettings MainWindowControllers::eventSettings() const {
    // The user's thresholds (the documented defaults until changed); speeding in the unit the
    // user reads speeds in.
    return EventSettingsStore::load().withSpeedUnit(SpeedUnitSetting::load());
}

void MainWindowControllers::offerPlacesAndThresholds() {
    DrivingEventsWindow& list = windows_.eventsList();
    // The events list and the road track window open the same places dialog, parented to
    // themselves; only the events list also offers thresholds.
    connect(&list, &DrivingEventsWindow::placesRequested, this, [this, &list] { openPlaces(&list); });
    connect(&list, &DrivingEventsWindow::thresholdsRequested, this, [this, &list] { openThresholds(&list); });
    TraceMapWindow& road_track = windows_.traceMap();
    connect(&road_track, &TraceMapWindow::placesRequested, this,
            [this, &road_track] { openPlaces(&road_track); });
}

void MainWindowControllers::openPlaces(QWidget* parent) {
    UserDialogs& dialogs = windows_.main().dialogs();
    // A fresh NamedPlaceStore is used, so the dialog reads the places file as it is now.
    NamedPlacesDialog dialog(dialogs, NamedPlaceStore(), windows_.mapTiles().source(), parent);
    // While the dialog is open, its map follows tile source changes.
    connect(&windows_.mapTiles(), &MapTileService::sourceChanged, &dialog.map(), &MapWidget::setTileSource);
    // The list reads the places file again and names the events in them.
    connect(&dialog, &NamedPlacesDialog::placesChanged, this, &MainWindowControllers::showDrivingEvents);
    dialogs.runModal(&dialog);
}

void MainWindowControllers::openThresholds(QWidget* parent) {
    UserDialogs& dialogs = windows_.main().dialogs();
    EventThresholdsDialog dialog(dialogs, SpeedUnitSetting::load(), parent);
    // A cancelled dialog changes nothing and nothing is detected again.
    if (dialogs.runModal(&dialog) != QDialog::Accepted)
        return;
    // Settings are reloaded from storage, which the accepted dialog presumably updated, and then
    // the open recording is detected again.
    driving_events_->setSettings(eventSettings());
    driving_events_->detectAgain();
}

void MainWindowControllers::offerDrivingEvents() {
    MainWindow& main = windows_.main();
    auto& info = main.infoPage().ui();
    // Made here rather than in the constructor, yet extractSensorTrack and the other hooks call
    // it, which holds because this runs before the constructor returns.
    driving_events_ = std::make_unique<DrivingEventsController>();
    // Under the clip's marks, which are made after it: their handles stay on top.
    event_marks_ = new DrivingEventMarks(*info.trbarProgress);
    // Every change of the event list redraws the slider marks, the list window, the button text
    // and the map symbols.
    connect(driving_events_.get(), &DrivingEventsController::eventsChanged, this,
            &MainWindowControllers::showDrivingEvents);
    connect(driving_events_.get(), &DrivingEventsController::seekRequested, playback_.get(),
            [this](quint32 position_ms) { playback_->seekTo(position_ms); });
    DrivingEventsWindow& list = windows_.eventsList();
    connect(&list, &DrivingEventsWindow::eventChosen, driving_events_.get(),
            &DrivingEventsController::jumpToEvent);
    // The clip's marks around an event: Export clip then writes what led up to it and what followed.
    connect(&list, &DrivingEventsWindow::clipAroundRequested, this, [this](int index, quint32 margin_ms) {
        const std::vector<DrivingEvent>& events = driving_events_->events();
        // A stale index or a closed recording does nothing.
        if (index < 0 || std::size_t(index) >= events.size() ||
            playback_->player().state() == PlaybackState::Idle)
            return;
        const DrivingEvent& event = events[std::size_t(index)];
        // The slider's maximum is the timeline's end; a negative maximum counts as 0.
        const auto timeline_end_ms =
            std::uint32_t(std::max(0, windows_.main().infoPage().ui().trbarProgress->maximum()));
        const std::uint32_t start_ms = event.start_ms > margin_ms ? event.start_ms - margin_ms : 0;
        // The sum is taken in 64 bits so that an end near the top of 32 bits plus the margin
        // cannot wrap before the clamp.
        const std::uint32_t end_ms =
            std::min<std::uint64_t>(std::uint64_t(event.end_ms) + margin_ms, timeline_end_ms);
        clip_marks_->setMark(RangeMark::Start, start_ms);
        // The end mark is set only when it lies after the start, for example not on an empty
        // timeline where both are 0.
        if (end_ms > start_ms)
            clip_marks_->setMark(RangeMark::End, end_ms);
    });
    // The button toggles the list: a second click hides it.
    connect(info.btnEvents, &QToolButton::clicked, &list, [&list, &main] {
        if (list.isVisible()) {
            list.hide();
            return;
        }
        // At the window's right, over the information page's map rather than the views.
        const QRect frame = main.frameGeometry();
        // 24 pixels in from the window's right edge and 80 down from its top, but never left of
        // the window's left edge when the list is wider than the window.
        list.move(std::max(frame.left(), frame.right() - list.width() - 24), frame.top() + 80);
        list.show();
        list.raise();
    });
    MapWidget& map = sensor_->mapWidget();
    // The symbol index is turned back into an event index through map_symbol_events_; indexes out
    // of range are ignored.
    connect(&map, &MapWidget::symbolClicked, driving_events_.get(), [this](int symbol) {
        if (symbol >= 0 && std::size_t(symbol) < map_symbol_events_.size())
            driving_events_->jumpToEvent(map_symbol_events_[std::size_t(symbol)]);
    });
    // Called once now so that the marks, the button and the map start out matching an empty list.
    showDrivingEvents();
}

void MainWindowControllers::showDrivingEvents() {
    MainWindow& main = windows_.main();
    auto& info = main.infoPage().ui();
    // The marks and the button text follow events even while a detection is running; the list
    // window shows its detecting state instead.
    const std::vector<DrivingEvent>& events = driving_events_->events();
    event_marks_->setEvents(events);
    // The user's places are read each time: the command line may have changed them.
    const NamedPlacesLoad places = NamedPlaceStore().load();
    DrivingEventsWindow& list = windows_.eventsList();
    if (driving_events_->detecting())
        list.showDetecting();
    else
        list.setEvents(events, places.places, main.state().decimal_comma_mode);
    // For example, 3 events give "Events 3", and none gives "Events".
    info.btnEvents->setText(events.empty() ? QStringLiteral("Events")
                                           : QStringLiteral("Events %1").arg(events.size()));
    // Events without a position get no symbol, so map_symbol_events_ maps symbol index to event
    // index. With events 0 (no position), 1 and 2, symbols 0 and 1 map to events 1 and 2.
    std::vector<MapSymbol> symbols;
    // Cleared and rebuilt together with the symbols, so both lists stay the same length.
    map_symbol_events_.clear();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const DrivingEvent& event = events[i];
        if (!event.position)
            continue;
        MapSymbol symbol;
        symbol.position = GeoPoint{event.position->latitude_deg, event.position->longitude_deg};
        symbol.shape = DrivingEventSymbols::shapeOf(event.kind);
        symbol.colour = DrivingEventSymbols::colourOf(event.kind);
        symbol.name = DrivingEventText::summary(event);
        symbols.push_back(symbol);
        map_symbol_events_.push_back(int(i));
    }
    sensor_->mapWidget().setSymbols(std::move(symbols));
}

// The mark is set at the player's own position; nothing is marked when no recording is open.
void MainWindowControllers::markClipAtPosition(RangeMark mark) {
    if (playback_->player().state() == PlaybackState::Idle)
        return;
    clip_marks_->setMark(mark, playback_->player().positionMs());
}

// Runs from the window's formShown signal.
void MainWindowControllers::formShown() {
    // The steps of the first showing that belong to the subsystems, in order.
    auto& ui = windows_.main().ui();
    windows_.main().skin().loadBitmap(ui.imgSpeed1MinusPlus, QStringLiteral("speed1_0"));
    ui.AdvSmoothLedLabel1->display(QStringLiteral("000"));
    sensor_->clearCharts();
    view_layout_->resetVolume();
    // The library's own first-showing step runs between the volume reset and the steps reset.
    library_->FormShow();
    view_layout_->resetSteps();
    // A chosen MBTiles file that can no longer be read (a card or disk taken away): the
    // maps draw from the tile server instead, and the user hears why once.
    if (!windows_.mapTiles().problem().isEmpty())
        windows_.main().dialogs().showMessage(&windows_.main(), MessageKind::Warning,
                                              windows_.mapTiles().problem() +
                                                  QStringLiteral("\nThe maps use the tile server instead."));
}

// Each member is checked before use, so the steps are skipped for any member not made yet.
void MainWindowControllers::closing() {
    // A clip being exported stops first and its worker is joined: it reads the files the
    // players have open and reports to windows about to go.
    if (clip_export_)
        clip_export_->cancelAndWait();
    // Both players stop and close (joining their threads) before the window's own
    // shutdown steps; then the display updates stop taking requests, before the window
    // unloads the pictures they draw.
    if (playback_)
        playback_->closePlayers();
    if (display_update_)
        display_update_->stop();
    if (map_update_)
        map_update_->stop();
}

// Trip applies only to a file; a folder is always chosen as the library folder, and any other
// existing path is opened as a recording.
void MainWindowControllers::openFromCommandLine(const QString& path, CommandLineOpen how) {
    const QFileInfo target(path);
    if (how == CommandLineOpen::Trip && target.isFile())
        opener_->playTrip(target.absoluteFilePath());
    else if (target.isDir())
        library_->chooseFolder(target.absoluteFilePath());
    else if (target.exists())
        opener_->openFile(target.absoluteFilePath());
    else
        windows_.main().dialogs().showMessage(
            &windows_.main(), MessageKind::Error,
            QStringLiteral("Cannot open \"%1\": no such file or folder.").arg(path));
}

// Every shortcut is owned by the main window, is active anywhere in it, and calls its action with
// the main window as the connection's context.
void MainWindowControllers::addShortcuts() {
    MainWindow& main = windows_.main();
    auto& ui = main.ui();
    // A generic lambda, so each call can take its own lambda type.
    const auto add = [&main](const QKeySequence& keys, auto&& action) {
        auto* shortcut = new QShortcut(keys, &main);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &main, action);
    };
    add(QKeySequence(Qt::Key_Space), [this, &ui] {
        // A visible Pause button means playback is running, so Space pauses; otherwise it plays.
        if (ui.btnCtrlPause->isVisible())
            playback_->btnCtrlPauseClick();
        else
            playback_->btnCtrlPlayClick();
    });
    add(QKeySequence(Qt::Key_Left), [this] { playback_->btnCtrlFastRewindClick(); });
    add(QKeySequence(Qt::Key_Right), [this] { playback_->btnCtrlFastForwardClick(); });
    add(QKeySequence(Qt::Key_Comma), [this] { playback_->stepFrame(StepDirection::Backward); });
    add(QKeySequence(Qt::Key_Period), [this] { playback_->stepFrame(StepDirection::Forward); });
    add(QKeySequence(Qt::Key_PageUp), [this] { opener_->btnCtrlPrevFileClick(); });
    add(QKeySequence(Qt::Key_PageDown), [this] { opener_->btnCtrlNextFileClick(); });
    add(QKeySequence(Qt::Key_BracketLeft), [this] { playback_->imgSpeedLeftClick(); });
    add(QKeySequence(Qt::Key_BracketRight), [this] { playback_->imgSpeedRightClick(); });
    // From the picture on screen, which the bar shows (the player's own position is not
    // reported again after a move while paused).
    QSlider* bar = main.infoPage().ui().trbarProgress;
    // A negative slider value counts as 0, and nothing happens while no recording is open.
    add(QKeySequence(Qt::Key_N), [this, bar] {
        if (playback_->player().state() != PlaybackState::Idle)
            driving_events_->jumpToNext(quint32(std::max(0, bar->value())));
    });
    add(QKeySequence(Qt::SHIFT | Qt::Key_N), [this, bar] {
        if (playback_->player().state() != PlaybackState::Idle)
            driving_events_->jumpToPrevious(quint32(std::max(0, bar->value())));
    });
    // The data against the picture: a tenth of a second, or a second with Shift.
    add(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
        [this] { telemetry_shift_->stepBy(-TelemetryShift::kStepMs); });
    add(QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
        [this] { telemetry_shift_->stepBy(TelemetryShift::kStepMs); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft),
        [this] { telemetry_shift_->stepBy(-1000); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight),
        [this] { telemetry_shift_->stepBy(1000); });
    add(QKeySequence(Qt::Key_I), [this] { markClipAtPosition(RangeMark::Start); });
    add(QKeySequence(Qt::Key_O), [this] { markClipAtPosition(RangeMark::End); });
    add(QKeySequence(Qt::Key_F11), [this] { view_layout_->toggleFullScreen(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { openPlaces(&windows_.main()); });
    // Esc belongs to the whole screen only: elsewhere it stays the focused control's.
    auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), &main);
    leave->setContext(Qt::WindowShortcut);
    // Off at first because the window is not on the whole screen yet; fullScreenShown turns it on
    // and off with the full-screen state.
    leave->setEnabled(false);
    QObject::connect(leave, &QShortcut::activated, view_layout_.get(),
                     &ViewLayoutController::leaveFullScreen);
    QObject::connect(&main, &MainWindow::fullScreenShown, leave, &QShortcut::setEnabled);
}

} // namespace trevano
