#pragma once

#include "core/sensor/FrameSampleLookup.h"
#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/GpsSecondReadout.h"
#include "core/sensor/SensorUnits.h"
#include "gui/common/WindowOnDemand.h"
#include "render/map/TileSource.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLCDNumber;
class QLabel;

namespace trevano {

struct AppState;
class CoalescedUpdate;
class InfoPage;
class MapWidget;
class SkinLibrary;
class BigChartWindow;
class UserDialogs;
struct SensorData;

// What the sensor display needs from the main window.
struct SensorDisplayServices {
    InfoPage& page;
    const SkinLibrary& skin;
    AppState& state;
    UserDialogs& dialogs;
    // The open recording's samples, lists and timeline (written by the extraction).
    const SensorData& data;
    // Runs the acceleration display on the UI thread once per burst of sample indexes; its
    // update must call displaySampleIndex() with the value.
    CoalescedUpdate& display_update;
    // Runs the map-marker move on the UI thread; its update must call mapMarkerMove().
    CoalescedUpdate& map_update;
    // The dashboard's speed read-out (format "000"); may be null.
    QLCDNumber* speed_display = nullptr;
    // The Big Chart window, made when first opened; may be null. Outlives the controller.
    WindowOnDemand<BigChartWindow>* chart_big = nullptr;
    // Where the map's tiles come from (the program's map tile service); may be null, when
    // the map shows the track on its plain background. setMapTileSource() replaces it.
    TileSource* map_tiles = nullptr;
};

// Shows the sensor data of the playing recording on the information page: the
// accelerations of the sample at each shown frame, the GPS values and map marker of each
// second, the G-sensor chart strip and the Big Chart window, with a cursor line at the
// play position on both charts.
//
// Everything it shows is of the picture on screen, whether the recording plays, is paused,
// was stepped, moved or has ended. Two paths feed it, both from the front view's pictures.
// Per picture, the player calls frameShown() on its own thread; the slot found there
// reaches the UI through display_update (latest index wins) and ends in
// accelerationIndicatorUpdate(). The slider follows the same pictures: its change,
// trbarProgressChange(), moves the chart cursors and, for each new whole second (the first
// one included), shows that second's GPS entry and wakes map_update, which puts the car
// on the map at the fix of that moment.
//
// The map (wbrGoogleMap, a MapWidget) shows the open recording's track, fitted to the
// map, with the car at the played fix; while it follows the car, each move recentres it.
// Dragging the map ends following; the page's follow button and opening a recording take
// it back up. The map needs no network: tiles that cannot be had leave the track on the
// plain background. Only a recording without any GPS fix has no map.
//
// Wiring, as the main window does it:
//     display_update: CoalescedUpdate([&](int32_t i) { sensor_display->displaySampleIndex(i); })
//     map_update:     CoalescedUpdate([&](int32_t) { sensor_display->mapMarkerMove(); })
//     sensor_display->initializeMap();                        // shows the map
//     tile service's sourceChanged -> sensor_display->setMapTileSource(source)
//     sensor_display->setProgressDragSource(...);              // playback: mouse down on the slider
//     SensorTrackExtractor::extract(..., [&](auto& g, auto& p) { sensor_display->refreshCharts(g, p); });
//     sensor_display->recordingOpened();                       // when the outcome is Extracted
//     sensor_display->resetLastShownSecond();                  // the player reported the file open
//     engine per-frame callback -> sensor_display->frameShown(frame_time_ms)
// The slider's valueChanged is connected here.
class SensorDisplayController : public QObject {
    Q_OBJECT
public:
    // Property of an indicator picture naming the skin picture it shows.
    static constexpr const char* kPictureProperty = "skinPicture";
    // Property of the speed read-out holding the speed it shows in miles per hour (none
    // while it is blank), whatever unit it is shown in.
    static constexpr const char* kSpeedMphProperty = "speedMph";
    // The same speed in knots, as the fix gave it (what ReadoutText writes speeds from).
    static constexpr const char* kSpeedKnotsProperty = "speedKnots";
    // Items of the speed unit box.
    static constexpr int kMilesPerHourItem = 0;
    static constexpr int kKilometresPerHourItem = 1;

    explicit SensorDisplayController(SensorDisplayServices services, QObject* parent = nullptr);
    ~SensorDisplayController() override;

    // Whether the mouse button is down on the slider (the playback side owns the flag).
    void setProgressDragSource(std::function<bool()> dragging);
    // The player's position text "hh:mm:ss"; by default it is made from the slider.
    void setTimeTextSource(std::function<QString()> time_text);

    // Per-picture entry, on the window's thread with the latest picture shown: finds the
    // slot at the picture's time and hands its index to the display, in every state of
    // playback (a picture shown while paused comes from a step or a move). Never touches
    // controls.
    void frameShown(uint32_t frame_time_ms);

    // Shows the map (wbrGoogleMap), with or without a connection.
    void initializeMap();
    MapWidget& mapWidget() const;

    // A recording's sensor data was extracted: its timeline is ready and its track (its
    // valid fixes) is drawn, fitted to the map and named as lblInfo_CurrentFile names the
    // recording (the opener sets it first); the car stands at the first fix, followed.
    // A recording without any sensor sample shows empty read-outs, no map and a notice
    // saying it carries no G-sensor or GPS data.
    void recordingOpened();
    // The player reported the file open: the next whole second is shown again.
    void resetLastShownSecond() { last_shown_second_.reset(); }
    // Stop took playback back to the start: the date, position, speed, g values, chart
    // cursors and map marker show the recording's start, not where it was stopped.
    void showRecordingStart();

    GpsSecondReadout::Position mapPosition() const { return map_position_; }
    // The course at the map position, when the fix gave one.
    std::optional<double> mapCourse() const { return map_course_deg_; }
    SpeedUnit speedUnit() const { return speed_unit_; }
    // The whole second the GPS read-outs show; none before the first.
    std::optional<uint32_t> lastShownSecond() const { return last_shown_second_; }
    const FrameSampleLookup& lookup() const { return lookup_; }

public slots:
    // The display update: stores the shown sample index and shows that sample.
    void displaySampleIndex(int32_t sample_index);
    // The acceleration labels and direction pictures of one slot ('M' samples only).
    void accelerationIndicatorUpdate(int32_t sample_index);
    // The slider's change: cursor lines, and once per new whole second the GPS values.
    void trbarProgressChange(int position_ms);
    // Moves the map marker to the map position (the fix of the second shown, or the last
    // one before it when that second has none), pointing along its course; the map
    // recentres on it while it follows the car.
    void mapMarkerMove();
    // The map's tiles from now on (the tile service's sourceChanged); may be null.
    void setMapTileSource(trevano::TileSource* source);
    // The last step of each decoding: the chart strip, and the Big Chart window when shown.
    void refreshCharts(const GSensorList& gsensor, const GpsList& gps);
    // Empties the chart strip (first showing of the main window).
    void clearCharts();
    // "Big Chart": shows the Big Chart window without making it modal.
    void SpeedButton1Click();
    // Moves the cursor lines of both charts to a time into the recording.
    void setPlayPosition(uint32_t time_ms);
    // Shows the playback speed in percent beside the play time ("Playback 130 %"), hidden
    // at 100 %. The playback side calls it whenever the speed changes.
    void showPlaybackSpeed(int percent);
    // Shows speeds in the unit (the read-out, the unit box, the Big Chart's speed chart)
    // and keeps the choice in the settings. The unit box calls it.
    void setSpeedUnit(SpeedUnit unit);

signals:
    // The unit speeds are shown (and typed) in changed; also for the unit read at start.
    void speedUnitChanged(SpeedUnit unit);
    // The speed read-out changed: the speed with its unit ("39 mph"), empty when blank.
    void speedShown(const QString& text);

private:
    // The Big Chart window when it has been made (nothing to update on it before).
    BigChartWindow* madeBigChart() const;
    bool showIndicator(double value_g, QLabel* left, QLabel* right);
    bool showPicture(QLabel* indicator, const QString& picture);
    void showSecond(uint32_t second);
    void applyGpsReadout(const GpsSecondReadout& readout);
    void placeCarAt(uint32_t second);
    void placeCar(const GpsInfo& fix);
    void showEmptyReadouts();
    void showEmptyGSensorReadouts();
    void hideMap();
    void showTrack(const GpsInfo& first_fix);
    void applySpeedUnit(SpeedUnit unit);
    void showSpeed();
    QString defaultTimeText(int position_ms) const;

    SensorDisplayServices services_;

    // Player thread only.
    FrameSampleLookup lookup_;

    // UI thread only.
    std::function<bool()> progress_dragging_;
    std::function<QString()> time_text_;
    std::optional<uint32_t> last_shown_second_;
    bool timeline_ready_ = false;
    GpsSecondReadout::Position map_position_;
    std::optional<double> map_course_deg_;
    bool map_position_known_ = false;
    // For each record of the GPS list, the index of the last fix the map can show at or
    // before it (-1: none yet); and the first such fix, where the car stands before it.
    std::vector<int32_t> map_fix_at_or_before_;
    int32_t first_map_fix_ = -1;
    enum class SensorDataPresence { Unknown, Present, Absent };
    SensorDataPresence sensor_data_ = SensorDataPresence::Unknown;
    SpeedUnit speed_unit_ = SpeedUnit::MilesPerHour;
    // The play position the charts' cursor lines stand at (for a Big Chart made later).
    uint32_t cursor_time_ms_ = 0;
    std::optional<int32_t> speed_mph_;  // last speed shown, in miles per hour
    std::optional<double> speed_knots_; // the same speed in knots
};

} // namespace trevano
