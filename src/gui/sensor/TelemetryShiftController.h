#pragma once

#include "core/library/TelemetryShiftStore.h"
#include "core/sensor/SensorDataShift.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace trevano {

class SensorDisplayController;
class TelemetryShiftSpinBox;
class UserDialogs;
struct SensorData;

// What the data shift needs from the main window.
struct TelemetryShiftServices {
    TelemetryShiftSpinBox& box; // spnDataShift on the information page
    SensorData& data;           // the open recording's sensor data, as the extraction wrote it
    SensorDisplayController& display;
    UserDialogs& dialogs;
    QWidget* dialog_parent = nullptr;
    // The play position in ms (the progress bar's value).
    std::function<int()> position_ms;
    // Where shifts are kept: the viewer's library and preferences.
    TelemetryShiftStore store;
};

// The data shift of the open recording or trip: the spin box and the keys move its GPS and
// G-sensor data against the picture in tenths of a second. A change is seen at once (the
// panel's values at the play position, the map and both charts) and kept with the recording
// (TelemetryShiftStore: the library when it holds the file, else the preferences; a trip's
// by its first file), so it is there the next time the recording opens and a clip exported
// from it takes it.
//
// Wiring, as the program does it:
//     extraction Extracted -> shift->recordingRead(path); sensor_display->recordingOpened();
//     extraction failed    -> shift->recordingClosed();
//     Ctrl+[ / Ctrl+]      -> shift->stepBy(-/+TelemetryShift::kStepMs)
//     clip export          -> playing.telemetry_shift_ms = shift->shiftMs()
class TelemetryShiftController : public QObject {
    Q_OBJECT
public:
    explicit TelemetryShiftController(TelemetryShiftServices services, QObject* parent = nullptr);
    ~TelemetryShiftController() override;

    // The recording's (or trip's) sensor data has just been read into the data: it is
    // remembered as read and the shift kept for it applied, charts included. recording_path
    // names the recording's file, or the trip's first file.
    void recordingRead(const QString& recording_path);
    // No data to shift (the recording's could not be read): the control rests at 0.
    void recordingClosed();

    std::int32_t shiftMs() const { return shift_ms_; }
    const QString& recordingPath() const { return recording_path_; }

public slots:
    // Shows the (clamped) shift at once and keeps it with the recording.
    void setShiftMs(std::int32_t shift_ms);
    // Moves the shift by delta_ms (the keys: ±100 ms, ±1 s).
    void stepBy(std::int32_t delta_ms);

signals:
    void shiftChanged(std::int32_t shift_ms);

private:
    void applyToDisplay();
    void showAtPlayPosition();

    TelemetryShiftServices services_;
    SensorDataShift lists_;
    QString recording_path_;
    std::int32_t shift_ms_ = 0;
    // A shift that cannot be kept is said once per recording, not at every key press.
    bool keep_problem_told_ = false;
};

} // namespace trevano
