#include "gui/sensor/SensorDisplayController.h"

#include "core/sensor/AccelerationReadout.h"
#include "core/sensor/SensorChartSeries.h"
#include "core/sensor/SensorData.h"
#include "gui/app/AppState.h"
#include "gui/app/CoalescedUpdate.h"
#include "gui/common/SkinLibrary.h"
#include "gui/common/UserDialogs.h"
#include "gui/sensor/BigChartWindow.h"
#include "gui/sensor/GSensorChart.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/MapPageBridge.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "ui_InfoPage.h"

#include <QComboBox>
#include <QLCDNumber>
#include <QSignalBlocker>
#include <QWebEngineView>

namespace trevano {

namespace {
const QString kOrangePicture = QStringLiteral("gsensor_orange");
const QString kRedPicture = QStringLiteral("gsensor_red");
const QString kCantDrawGSensor = QStringLiteral("Can't Draw Line with G-Sensor Data");
} // namespace

SensorDisplayController::SensorDisplayController(SensorDisplayServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , playing_([] { return false; }) {
    Ui::InfoPage& ui = services_.page.ui();
    map_bridge_ = new MapPageBridge(ui.wbrGoogleMap->page(), this);
    // A page that cannot be loaded (files missing beside the program) would show the web
    // view's error text; the panel shows its plain "MAP" ground instead.
    connect(map_bridge_, &MapPageBridge::pageFailed, this, [this] {
        map_page_failed_ = true;
        services_.page.ui().wbrGoogleMap->hide();
    });
    connect(ui.SpeedButton1, &QToolButton::clicked, this, &SensorDisplayController::SpeedButton1Click);
    connect(ui.trbarProgress, &QSlider::valueChanged, this, &SensorDisplayController::trbarProgressChange);
    applySpeedUnit(SpeedUnitSetting::load());
    connect(ui.cmbSpeedUnit, &QComboBox::currentIndexChanged, this, [this](int index) {
        setSpeedUnit(index == kKilometresPerHourItem ? SpeedUnit::KilometresPerHour
                                                     : SpeedUnit::MilesPerHour);
    });
}

SensorDisplayController::~SensorDisplayController() = default;

void SensorDisplayController::setPlayingSource(std::function<bool()> playing) {
    playing_ = std::move(playing);
}

void SensorDisplayController::setProgressDragSource(std::function<bool()> dragging) {
    progress_dragging_ = std::move(dragging);
}

void SensorDisplayController::setTimeTextSource(std::function<QString()> time_text) {
    time_text_ = std::move(time_text);
}

void SensorDisplayController::showPlaybackSpeed(int percent) {
    QLabel* label = services_.page.ui().lblPlaybackSpeed;
    if (percent == 100) {
        label->hide();
        return;
    }
    label->setText(QStringLiteral("Playback %1 %").arg(percent));
    label->show();
}

void SensorDisplayController::frameShown(uint32_t frame_time_ms) {
    // The samples are replaced (and may move) only while the players are stopped, when no
    // frame is shown; the lookup still tolerates times that change under it, and the count
    // is re-read once per frame.
    const std::vector<SensorMoment>& moments = services_.data.moments;
    const int32_t count = static_cast<int32_t>(moments.size());
    const int32_t found = lookup_.find(
        frame_time_ms, count, [&moments](int32_t i) { return moments[static_cast<size_t>(i)].time_ms; });
    if (found == FrameSampleLookup::kNoSample)
        return;
    if (playing_ && playing_())
        services_.display_update.request(found);
}

void SensorDisplayController::displaySampleIndex(int32_t sample_index) {
    services_.state.shown_sample_index = sample_index;
    accelerationIndicatorUpdate(sample_index);
}

void SensorDisplayController::accelerationIndicatorUpdate(int32_t sample_index) {
    const SensorData& data = services_.data;
    if (sample_index < 0 || static_cast<size_t>(sample_index) >= data.moments.size())
        return;
    const SensorMoment& moment = data.moments[static_cast<size_t>(sample_index)];
    setPlayPosition(moment.time_ms);
    if (!moment.isGSensor() || static_cast<size_t>(moment.gsensor_index) >= data.gsensor.size())
        return;
    const GSensorRecord& record = data.gsensor[static_cast<size_t>(moment.gsensor_index)];

    Ui::InfoPage& ui = services_.page.ui();
    const struct {
        double value_g;
        QLabel* value;
        QLabel* left;
        QLabel* right;
    } axes[] = {
        {record.gx, ui.lblGX, ui.imgGXLeft, ui.imgGXRight},
        {record.gy, ui.lblGY, ui.imgGYLeft, ui.imgGYRight},
        {record.gz, ui.lblGZ, ui.imgGZLeft, ui.imgGZRight},
    };
    for (const auto& axis : axes) {
        axis.value->setText(AccelerationReadout::text(axis.value_g, services_.state.decimal_comma_mode));
        // A missing picture has been reported to the user; the update ends there.
        if (!showIndicator(axis.value_g, axis.left, axis.right))
            return;
    }
}

bool SensorDisplayController::showIndicator(double value_g, QLabel* left, QLabel* right) {
    using Indicator = AccelerationReadout::Indicator;
    const Indicator indicator = AccelerationReadout::indicatorFor(value_g);
    switch (indicator) {
    case Indicator::Unchanged:
        return true;
    case Indicator::BothHidden:
        left->hide();
        right->hide();
        return true;
    case Indicator::RightOrange:
    case Indicator::RightRed:
        left->hide();
        right->show();
        return showPicture(right, indicator == Indicator::RightRed ? kRedPicture : kOrangePicture);
    case Indicator::LeftOrange:
    case Indicator::LeftRed:
        right->hide();
        left->show();
        return showPicture(left, indicator == Indicator::LeftRed ? kRedPicture : kOrangePicture);
    }
    return true;
}

bool SensorDisplayController::showPicture(QLabel* indicator, const QString& picture) {
    // Loaded from the skin each time the band is shown. The name stays on the control so
    // screen prints and reports can tell which band it shows.
    if (!services_.skin.loadBitmap(indicator, picture))
        return false;
    indicator->setProperty(kPictureProperty, picture);
    return true;
}

void SensorDisplayController::trbarProgressChange(int position_ms) {
    const uint32_t position = position_ms > 0 ? static_cast<uint32_t>(position_ms) : 0;
    setPlayPosition(position);
    const uint32_t second = position / 1000;
    const bool dragging = progress_dragging_ && progress_dragging_();
    if (second == last_shown_second_ || second == 0 || dragging || !timeline_ready_)
        return;

    Ui::InfoPage& ui = services_.page.ui();
    ui.lblMovieCurrentTime->setText(time_text_ ? time_text_() : defaultTimeText(position_ms));
    last_shown_second_ = second;
    // A recording without sensor data has no seconds to show: its read-outs stay empty
    // rather than reading "Data Not Valid" and 000 as if a receiver had been there.
    if (sensor_data_ == SensorDataPresence::Absent)
        return;
    applyGpsReadout(GpsSecondReadout::forSecond(second, services_.data.timeline, services_.data.gps,
                                                services_.state.decimal_comma_mode));
    if (services_.state.map_enabled)
        services_.map_update.request(static_cast<int32_t>(second));
}

void SensorDisplayController::applyGpsReadout(const GpsSecondReadout& readout) {
    Ui::InfoPage& ui = services_.page.ui();
    ui.lblInfo_Latitude->setText(readout.latitude_text);
    ui.lblInfo_Longitude->setText(readout.longitude_text);
    ui.lblInfo_Time->setText(readout.time_text);
    if (readout.speed_mph) {
        speed_mph_ = *readout.speed_mph;
        showSpeed();
    }
    if (readout.map_position) {
        map_position_ = *readout.map_position;
        map_position_known_ = true;
    }
}

QString SensorDisplayController::defaultTimeText(int position_ms) const {
    const int ms = std::max(position_ms, 0);
    return QString::asprintf("%.2d:%.2d:%.2d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
}

void SensorDisplayController::mapMarkerMove() {
    // Before the first fix there is no position to show: the marker keeps its place
    // rather than jumping to latitude 0, longitude 0.
    if (!services_.state.map_enabled || !map_position_known_)
        return;
    map_bridge_->markerMove(map_position_.latitude, map_position_.longitude);
}

void SensorDisplayController::initializeMap() {
    QWebEngineView* view = services_.page.ui().wbrGoogleMap;
    if (!services_.state.map_enabled) {
        view->hide();
        return;
    }
    view->show();
    map_bridge_->load(MapPageBridge::pageUrl(services_.web_page_dir));
}

void SensorDisplayController::recordingOpened() {
    timeline_ready_ = true;
    const SensorData& data = services_.data;
    sensor_data_ =
        data.gsensor.empty() && data.gps.empty() ? SensorDataPresence::Absent : SensorDataPresence::Present;
    Ui::InfoPage& ui = services_.page.ui();
    ui.lblNoSensorData->setVisible(sensor_data_ == SensorDataPresence::Absent);
    if (sensor_data_ == SensorDataPresence::Absent) {
        showEmptyReadouts();
        hideMap();
        return;
    }
    // A camera without a G-sensor has no values to show: the fields stay empty, not 0.
    if (data.gsensor.empty())
        showEmptyGSensorReadouts();
    const GpsInfo* first_fix = nullptr;
    for (const GpsInfo& info : data.gps) {
        if (info.isValid() && info.latitude != 0) {
            first_fix = &info;
            break;
        }
    }
    // Nor one without GPS a pin: the map gives way as it does without any sensor data.
    if (!first_fix) {
        hideMap();
        return;
    }
    if (!services_.state.map_enabled)
        return;
    if (!map_page_failed_)
        ui.wbrGoogleMap->show();
    map_bridge_->showTrack(data.gps);
    map_bridge_->markerInit(first_fix->latitude, first_fix->longitude);
}

void SensorDisplayController::hideMap() {
    // No position to show: the map (and its pin) gives way to the plain "MAP" ground.
    map_position_known_ = false;
    services_.page.ui().wbrGoogleMap->hide();
    if (services_.state.map_enabled)
        map_bridge_->clearTrack();
}

void SensorDisplayController::showEmptyGSensorReadouts() {
    Ui::InfoPage& ui = services_.page.ui();
    for (QLabel* label : {ui.lblGX, ui.lblGY, ui.lblGZ})
        label->clear();
    for (QLabel* indicator :
         {ui.imgGXLeft, ui.imgGXRight, ui.imgGYLeft, ui.imgGYRight, ui.imgGZLeft, ui.imgGZRight})
        indicator->hide();
}

void SensorDisplayController::showEmptyReadouts() {
    Ui::InfoPage& ui = services_.page.ui();
    showEmptyGSensorReadouts();
    for (QLabel* label : {ui.lblInfo_Time, ui.lblInfo_Latitude, ui.lblInfo_Longitude})
        label->clear();
    speed_mph_.reset();
    if (services_.speed_display) {
        services_.speed_display->setProperty(kSpeedMphProperty, QVariant());
        services_.speed_display->display(QString());
    }
}

void SensorDisplayController::setSpeedUnit(SpeedUnit unit) {
    if (unit == speed_unit_)
        return;
    SpeedUnitSetting::save(unit);
    applySpeedUnit(unit);
}

void SensorDisplayController::applySpeedUnit(SpeedUnit unit) {
    speed_unit_ = unit;
    {
        const QSignalBlocker blocker(services_.page.ui().cmbSpeedUnit);
        services_.page.ui().cmbSpeedUnit->setCurrentIndex(
            unit == SpeedUnit::KilometresPerHour ? kKilometresPerHourItem : kMilesPerHourItem);
    }
    if (services_.chart_big)
        services_.chart_big->setSpeedUnit(unit);
    if (services_.speed_display)
        services_.speed_display->setToolTip(
            QStringLiteral("Speed (%1)").arg(SensorUnits::speedUnitText(unit)));
    showSpeed();
    emit speedUnitChanged(unit);
}

void SensorDisplayController::showSpeed() {
    QLCDNumber* display = services_.speed_display;
    // Before the first speed the read-out keeps what it shows.
    if (!display || !speed_mph_)
        return;
    // The miles per hour stay on the display, so what reads it can tell the unit it holds.
    display->setProperty(kSpeedMphProperty, *speed_mph_);
    const int32_t speed = SensorUnits::speedInUnit(*speed_mph_, speed_unit_);
    display->display(QStringLiteral("%1").arg(speed, 3, 10, QLatin1Char('0')));
}

void SensorDisplayController::showRecordingStart() {
    last_shown_second_ = 0;
    setPlayPosition(0);
    const std::vector<SensorMoment>& moments = services_.data.moments;
    for (size_t i = 0; i < moments.size(); ++i) {
        if (moments[i].isGSensor()) {
            displaySampleIndex(static_cast<int32_t>(i));
            break;
        }
    }
    if (!timeline_ready_)
        return;
    const GpsSecondReadout readout = GpsSecondReadout::forSecond(
        0, services_.data.timeline, services_.data.gps, services_.state.decimal_comma_mode);
    applyGpsReadout(readout);
    if (!readout.map_position) {
        // No fix in the first second: the marker goes back to where the opening put it.
        for (const GpsInfo& info : services_.data.gps) {
            if (info.isValid() && info.latitude != 0) {
                map_position_ = {info.latitude, info.longitude};
                map_position_known_ = true;
                break;
            }
        }
    }
    if (services_.state.map_enabled)
        mapMarkerMove();
}

void SensorDisplayController::refreshCharts(const GSensorList& gsensor, const GpsList& gps) {
    const SensorChartSeries series = SensorChartSeries::gSensor(gsensor, SensorChartSeries::Origin::Leading);
    services_.page.ui().chartGSensor->setCurves(series);
    if (series.skipped_gsensor_records > 0)
        services_.dialogs.showMessage(&services_.page, MessageKind::Error, kCantDrawGSensor);
    if (services_.chart_big && services_.chart_big->isVisible())
        services_.chart_big->refreshWhileShown(gsensor, gps);
}

void SensorDisplayController::clearCharts() {
    services_.page.ui().chartGSensor->clearCurves();
}

void SensorDisplayController::SpeedButton1Click() {
    BigChartWindow* window = services_.chart_big;
    if (!window)
        return;
    if (!window->isVisible()) {
        // Opened centred on the main window.
        const QWidget* main_window = services_.page.window();
        window->move(main_window->geometry().center() - window->rect().center());
        window->show();
    }
    window->raise();
    window->activateWindow();
}

void SensorDisplayController::setPlayPosition(uint32_t time_ms) {
    services_.page.ui().chartGSensor->setCursorTime(time_ms);
    // Also while hidden, so the window shows the right place when it is opened.
    if (services_.chart_big)
        services_.chart_big->setCursorTime(time_ms);
}

} // namespace trevano
