#include "gui/sensor/TelemetryShiftController.h"

#include "core/sensor/SensorData.h"
#include "core/telemetry/TelemetryShift.h"
#include "gui/common/UserDialogs.h"
#include "gui/sensor/SensorDisplayController.h"
#include "gui/sensor/TelemetryShiftSpinBox.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// The fixes the map draws (valid, with a position): when a shift drops some of them at
// the recording's start, the track is drawn again.
std::size_t mapFixCount(const GpsList& gps) {
    return std::size_t(std::count_if(gps.begin(), gps.end(), [](const GpsInfo& fix) {
        return fix.isValid() && fix.latitude != 0 && std::isfinite(fix.latitude) &&
               std::isfinite(fix.longitude);
    }));
}

} // namespace

TelemetryShiftController::TelemetryShiftController(TelemetryShiftServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {
    services_.box.showShiftMs(0);
    services_.box.setEnabled(false);
    connect(&services_.box, &TelemetryShiftSpinBox::valueChanged, this,
            [this](double) { setShiftMs(services_.box.shiftMs()); });
}

TelemetryShiftController::~TelemetryShiftController() = default;

void TelemetryShiftController::recordingRead(const QString& recording_path) {
    lists_.remember(services_.data);
    recording_path_ = recording_path;
    keep_problem_told_ = false;
    // A library that cannot be asked leaves the preferences' shift (or none): the library's
    // own windows say what is wrong with it.
    shift_ms_ = recording_path.isEmpty() ? 0 : services_.store.read(recording_path).shift_ms;
    services_.box.showShiftMs(shift_ms_);
    services_.box.setEnabled(true);
    if (shift_ms_ != 0) {
        lists_.apply(shift_ms_, services_.data);
        services_.display.refreshCharts(services_.data.gsensor, services_.data.gps);
    }
    emit shiftChanged(shift_ms_);
}

void TelemetryShiftController::recordingClosed() {
    lists_.clear();
    recording_path_.clear();
    shift_ms_ = 0;
    services_.box.showShiftMs(0);
    services_.box.setEnabled(false);
    emit shiftChanged(0);
}

void TelemetryShiftController::stepBy(std::int32_t delta_ms) {
    setShiftMs(TelemetryShift::clamped(qint64(shift_ms_) + delta_ms));
}

void TelemetryShiftController::setShiftMs(std::int32_t shift_ms) {
    shift_ms = TelemetryShift::clamped(shift_ms);
    if (!lists_.holdsRecording()) {
        services_.box.showShiftMs(0);
        return;
    }
    services_.box.showShiftMs(shift_ms);
    if (shift_ms == shift_ms_)
        return;
    shift_ms_ = shift_ms;
    applyToDisplay();
    if (const QString problem = services_.store.keep(recording_path_, shift_ms_);
        !problem.isEmpty() && !keep_problem_told_) {
        keep_problem_told_ = true;
        services_.dialogs.showMessage(
            services_.dialog_parent, MessageKind::Warning,
            QStringLiteral("The data shift of %1 is used but cannot be kept for the next time:\n%2")
                .arg(QDir::toNativeSeparators(recording_path_), problem));
    }
    emit shiftChanged(shift_ms_);
}

void TelemetryShiftController::applyToDisplay() {
    SensorData& data = services_.data;
    const std::size_t map_fixes = mapFixCount(data.gps);
    lists_.apply(shift_ms_, data);
    services_.display.refreshCharts(data.gsensor, data.gps);
    // The track is drawn again only when its fixes changed: the map keeps its place and
    // its following otherwise.
    if (mapFixCount(data.gps) != map_fixes)
        services_.display.recordingOpened();
    showAtPlayPosition();
}

void TelemetryShiftController::showAtPlayPosition() {
    const SensorData& data = services_.data;
    const int position_ms = services_.position_ms ? std::max(services_.position_ms(), 0) : 0;
    // The G-sensor reading at the position: the last one at or before it.
    const auto after = std::upper_bound(
        data.moments.begin(), data.moments.end(), std::uint32_t(position_ms),
        [](std::uint32_t time_ms, const SensorMoment& moment) { return time_ms < moment.time_ms; });
    for (auto moment = after; moment != data.moments.begin();) {
        --moment;
        if (moment->isGSensor()) {
            services_.display.displaySampleIndex(std::int32_t(moment - data.moments.begin()));
            break;
        }
    }
    // The GPS values of the position's second, and the car on the map.
    services_.display.resetLastShownSecond();
    if (position_ms < 1000)
        services_.display.showRecordingStart();
    else
        services_.display.trbarProgressChange(position_ms);
}

} // namespace trevano
