#pragma once

// The wiring is reached only by what links trevano_app (the program and the tests of the
// whole program): windows and controllers in src/gui never know what joins them.
#ifndef TREVANO_APP_WIRING
#error "src/app is the program's wiring: link trevano_app; src/gui must not include it"
#endif

#include "core/events/EventDetectionSettings.h"
#include "core/sensor/SensorData.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "gui/export/ClipRangeMarks.h"

#include <QObject>

#include <memory>

class QTableWidget;

namespace trevano {

// What the program does with a path given on its command line.
enum class CommandLineOpen { AsGiven, Trip };

class ClipExportController;
class ClipRangeMarks;
class CoalescedUpdate;
class DrivingEventMarks;
class DrivingEventsController;
class EcoReportController;
class EventReportController;
class FullScreenControlBar;
class LibraryController;
class MainWindowReportSource;
class PlaybackController;
class ProgramWindows;
class RecordingOpener;
class ScreenPrintController;
class SensorDisplayController;
class SettingsController;
class VehicleSignalPanel;
struct LibrarySetting;
class TelemetryShiftController;
class ViewLayoutController;

// Composes the controllers of the main window once every window exists, and wires
// them to each other and to the window's controls.
class MainWindowControllers : public QObject {
    Q_OBJECT
public:
    explicit MainWindowControllers(ProgramWindows& windows, QObject* parent = nullptr);
    ~MainWindowControllers() override;

    PlaybackController& playback() { return *playback_; }
    ViewLayoutController& viewLayout() { return *view_layout_; }
    RecordingOpener& opener() { return *opener_; }
    LibraryController& library() { return *library_; }
    SensorDisplayController& sensor() { return *sensor_; }
    SensorData& sensorData() { return sensor_data_; }
    VehicleSignalPanel& vehiclePanel() { return *vehicle_panel_; }
    TelemetryShiftController& telemetryShift() { return *telemetry_shift_; }
    ClipRangeMarks& clipMarks() { return *clip_marks_; }
    ClipExportController& clipExport() { return *clip_export_; }
    FullScreenControlBar& fullScreenBar() { return *full_screen_bar_; }
    DrivingEventsController& drivingEvents() { return *driving_events_; }
    DrivingEventMarks& eventMarks() { return *event_marks_; }

    // The named places (modal over parent); the events list shows their names after a change.
    void openPlaces(QWidget* parent);
    // What counts as an event (modal over parent); after OK the open recording's (or
    // trip's) events are found again with the new settings.
    void openThresholds(QWidget* parent);

    // Command line: a file opens as File Open does, a folder is chosen as the folder list;
    // with Trip, the file's trip plays as one timeline.
    void openFromCommandLine(const QString& path, CommandLineOpen how = CommandLineOpen::AsGiven);

private:
    bool extractSensorTrack(const QString& path);
    bool extractTripSensorTrack(const std::vector<SensorTrackExtractor::TripPart>& parts);
    void offerPlayTrip(QTableWidget& list);
    // blackbox.db and trace.kml found beside the program move into the user's data folder
    // (the library belongs to the user, not to the program's folder); says which could not
    // be moved.
    void moveLibraryFromProgramFolder(const QString& program_folder);
    bool startUpdate(CoalescedUpdate& update);
    // The other windows read the library the search page reads.
    void useLibrary(const LibrarySetting& setting);
    // The library the ECO Drive Report reads: a server's address, or empty for the file.
    static QString ecoLibraryAddress(const LibrarySetting& setting);
    void formShown();
    void closing();
    void addShortcuts();
    void offerMapTilesChoice(QWidget* map);
    void offerClipExport();
    void offerFullScreen();
    void markClipAtPosition(RangeMark mark);
    void offerDrivingEvents();
    // "Places…" and "Thresholds…" of the events list, "Places…" of Road Track.
    void offerPlacesAndThresholds();
    EventDetectionSettings eventSettings() const;
    void showDrivingEvents();

    ProgramWindows& windows_;
    SensorData sensor_data_;
    std::unique_ptr<PlaybackController> playback_;
    std::unique_ptr<ViewLayoutController> view_layout_;
    std::unique_ptr<LibraryController> library_;
    // The acceleration display and the map marker: made before the sensor display that
    // they refresh, so they outlive it.
    std::unique_ptr<CoalescedUpdate> display_update_;
    std::unique_ptr<CoalescedUpdate> map_update_;
    std::unique_ptr<SensorDisplayController> sensor_;
    std::unique_ptr<VehicleSignalPanel> vehicle_panel_;
    std::unique_ptr<TelemetryShiftController> telemetry_shift_;
    std::unique_ptr<RecordingOpener> opener_;
    std::unique_ptr<SettingsController> settings_;
    std::unique_ptr<MainWindowReportSource> report_source_;
    std::unique_ptr<EcoReportController> eco_report_;
    std::unique_ptr<ScreenPrintController> screen_print_;
    std::unique_ptr<EventReportController> event_report_;
    ClipRangeMarks* clip_marks_ = nullptr;            // a child of the progress bar, which owns it
    FullScreenControlBar* full_screen_bar_ = nullptr; // a child of the main window, which owns it
    std::unique_ptr<ClipExportController> clip_export_;
    std::unique_ptr<DrivingEventsController> driving_events_;
    DrivingEventMarks* event_marks_ = nullptr; // a child of the progress bar, which owns it
    // For each symbol on the map, the index of its event.
    std::vector<int> map_symbol_events_;
};

} // namespace trevano
