#include "gui/sensor/SensorDisplayController.h"

#include "core/sensor/AccelerationReadout.h"
#include "core/sensor/ReadoutText.h"
#include "core/sensor/SensorChartSeries.h"
#include "core/sensor/SensorData.h"
#include "gui/app/AppState.h"
#include "gui/app/CoalescedUpdate.h"
#include "gui/common/SkinLibrary.h"
#include "gui/common/UserDialogs.h"
#include "gui/map/MapWidget.h"
#include "gui/sensor/BigChartWindow.h"
#include "gui/sensor/GSensorChart.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "ui_InfoPage.h"

#include <QComboBox>
#include <QLCDNumber>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {
const QString kOrangePicture = QStringLiteral("gsensor_orange");
const QString kRedPicture = QStringLiteral("gsensor_red");
const QString kCantDrawGSensor = QStringLiteral("Can't Draw Line with G-Sensor Data");

// A fix the map shows: a valid one with a position (receivers report latitude 0 before
// they know where they are).
bool isMapFix(const GpsInfo& info) {
    return info.isValid() && info.latitude != 0 && std::isfinite(info.latitude) &&
           std::isfinite(info.longitude);
}

// The lists keep 0 where the recorder gave no course, so 0 reads as none: the car is then
// drawn as a dot (a car heading due north to the last digit is too).
std::optional<double> courseOf(const GpsInfo& info) {
    if (!info.isValid() || !std::isfinite(info.course) || info.course == 0)
        return std::nullopt;
    const double course_deg = std::fmod(double(info.course), 360.0);
    return course_deg < 0 ? course_deg + 360 : course_deg;
}
} // namespace

SensorDisplayController::SensorDisplayController(SensorDisplayServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {
    Ui::InfoPage& ui = services_.page.ui();
    MapWidget& map = mapWidget();
    map.setTileSource(services_.map_tiles);
    QToolButton* follow = services_.page.followButton();
    follow->setChecked(map.followsMarker());
    follow->setEnabled(false); // until there is a car to follow
    connect(follow, &QToolButton::toggled, &map, &MapWidget::setFollowMarker);
    connect(&map, &MapWidget::followChanged, follow, &QToolButton::setChecked);
    connect(ui.SpeedButton1, &QToolButton::clicked, this, &SensorDisplayController::SpeedButton1Click);
    connect(ui.trbarProgress, &QSlider::valueChanged, this, &SensorDisplayController::trbarProgressChange);
    // A Big Chart made later shows the unit chosen and the play position meanwhile.
    if (services_.chart_big)
        services_.chart_big->onMade([this](BigChartWindow& window) {
            window.setSpeedUnit(speed_unit_);
            window.setCursorTime(cursor_time_ms_);
        });
    applySpeedUnit(SpeedUnitSetting::load());
    connect(ui.cmbSpeedUnit, &QComboBox::currentIndexChanged, this, [this](int index) {
        setSpeedUnit(index == kKilometresPerHourItem ? SpeedUnit::KilometresPerHour
                                                     : SpeedUnit::MilesPerHour);
    });
}

SensorDisplayController::~SensorDisplayController() = default;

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
    // is re-read once per frame. A picture shown while paused (a step, a move, Stop) is the
    // picture on screen as much as one shown while playing: its sample is shown too.
    const std::vector<SensorMoment>& moments = services_.data.moments;
    const int32_t count = static_cast<int32_t>(moments.size());
    const int32_t found = lookup_.find(
        frame_time_ms, count, [&moments](int32_t i) { return moments[static_cast<size_t>(i)].time_ms; });
    if (found == FrameSampleLookup::kNoSample)
        return;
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
    // The chart cursors follow the slider, which follows the same pictures.
    const SensorMoment& moment = data.moments[static_cast<size_t>(sample_index)];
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
    // Loaded from the skin when the band changes. The name stays on the control so
    // screen prints and reports can tell which band it shows. A band already shown is
    // left as it is: setting it again with every frame repaints the page behind it.
    if (indicator->property(kPictureProperty).toString() == picture && !indicator->pixmap().isNull())
        return true;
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
    if (second == last_shown_second_ || dragging || !timeline_ready_)
        return;

    Ui::InfoPage& ui = services_.page.ui();
    ui.lblMovieCurrentTime->setText(time_text_ ? time_text_() : defaultTimeText(position_ms));
    last_shown_second_ = second;
    // A recording without sensor data has no seconds to show: its read-outs stay empty
    // rather than reading "Data Not Valid" and 000 as if a receiver had been there.
    if (sensor_data_ == SensorDataPresence::Absent)
        return;
    showSecond(second);
}

void SensorDisplayController::showSecond(uint32_t second) {
    // Second 0 is shown like any other: a recording of a second or less has no other, and
    // the start of every recording is a moment on screen too.
    applyGpsReadout(GpsSecondReadout::forSecond(second, services_.data.timeline, services_.data.gps,
                                                services_.state.decimal_comma_mode));
    placeCarAt(second);
    services_.map_update.request(static_cast<int32_t>(second));
}

void SensorDisplayController::applyGpsReadout(const GpsSecondReadout& readout) {
    Ui::InfoPage& ui = services_.page.ui();
    ui.lblInfo_Latitude->setText(readout.latitude_text);
    ui.lblInfo_Longitude->setText(readout.longitude_text);
    ui.lblInfo_Time->setText(readout.time_text);
    // Before the receiver's first fix there is no speed: the read-out is blank rather
    // than keeping the speed of a moment shown before (another place, or another recording).
    speed_mph_ = readout.speed_mph;
    speed_knots_ = readout.speed_knots;
    showSpeed();
}

void SensorDisplayController::placeCarAt(uint32_t second) {
    // The car stands at the fix of the moment on screen: the second's own fix, or the last
    // one before it when the receiver had none then, or the first one when the moment
    // comes before every fix (where the opening put it). Where it stood before plays no
    // part, so a step, a move back or a new start shows it where the picture is.
    const int32_t record = services_.data.timeline.recordIndex(second);
    int32_t fix = first_map_fix_;
    if (record >= 0 && static_cast<size_t>(record) < map_fix_at_or_before_.size() &&
        map_fix_at_or_before_[static_cast<size_t>(record)] >= 0)
        fix = map_fix_at_or_before_[static_cast<size_t>(record)];
    if (fix < 0 || static_cast<size_t>(fix) >= services_.data.gps.size())
        return;
    placeCar(services_.data.gps[static_cast<size_t>(fix)]);
}

void SensorDisplayController::placeCar(const GpsInfo& fix) {
    map_position_ = {fix.latitude, fix.longitude};
    map_course_deg_ = courseOf(fix);
    map_position_known_ = true;
}

QString SensorDisplayController::defaultTimeText(int position_ms) const {
    const int ms = std::max(position_ms, 0);
    return QString::asprintf("%.2d:%.2d:%.2d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
}

void SensorDisplayController::mapMarkerMove() {
    // Before the first fix there is no position to show: the marker keeps its place
    // rather than jumping to latitude 0, longitude 0.
    if (!map_position_known_ || !std::isfinite(map_position_.latitude) ||
        !std::isfinite(map_position_.longitude))
        return;
    MapMarker marker;
    marker.position = {map_position_.latitude, map_position_.longitude};
    marker.course_deg = map_course_deg_;
    mapWidget().setMarker(marker);
}

void SensorDisplayController::setMapTileSource(TileSource* source) {
    mapWidget().setTileSource(source);
}

MapWidget& SensorDisplayController::mapWidget() const {
    return *services_.page.ui().wbrGoogleMap;
}

void SensorDisplayController::initializeMap() {
    mapWidget().show();
}

void SensorDisplayController::recordingOpened() {
    timeline_ready_ = true;
    const SensorData& data = services_.data;
    map_fix_at_or_before_.assign(data.gps.size(), -1);
    first_map_fix_ = -1;
    int32_t last_map_fix = -1;
    for (size_t i = 0; i < data.gps.size(); ++i) {
        if (isMapFix(data.gps[i])) {
            last_map_fix = static_cast<int32_t>(i);
            if (first_map_fix_ < 0)
                first_map_fix_ = last_map_fix;
        }
        map_fix_at_or_before_[i] = last_map_fix;
    }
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
    const auto first_fix = std::find_if(data.gps.begin(), data.gps.end(), isMapFix);
    // Nor one without GPS a pin: the map gives way as it does without any sensor data.
    if (first_fix == data.gps.end()) {
        hideMap();
        return;
    }
    showTrack(*first_fix);
}

void SensorDisplayController::showTrack(const GpsInfo& first_fix) {
    MapTrack track;
    // Named as the page names the recording (the opener has set the name by now); the
    // map shows it as plain text.
    track.name = services_.page.ui().lblInfo_CurrentFile->text();
    for (const GpsInfo& info : services_.data.gps) {
        if (isMapFix(info))
            track.points.push_back({info.latitude, info.longitude});
    }
    placeCar(first_fix);

    MapWidget& map = mapWidget();
    map.setTracks({std::move(track)});
    // A new recording is followed again, whatever the user did on the last one; the
    // whole track is shown first, and the first move of the car recentres on it.
    map.setFollowMarker(true);
    mapMarkerMove();
    map.fitTracks();
    services_.page.followButton()->setEnabled(true);
    map.show();
}

void SensorDisplayController::hideMap() {
    // No position to show: the map (and its car) gives way to the plain "MAP" ground.
    map_position_known_ = false;
    map_course_deg_.reset();
    MapWidget& map = mapWidget();
    map.setTracks({});
    map.setMarker(std::nullopt);
    services_.page.followButton()->setEnabled(false);
    map.hide();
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
    speed_knots_.reset();
    showSpeed();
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
    if (BigChartWindow* chart_big = madeBigChart())
        chart_big->setSpeedUnit(unit);
    if (services_.speed_display)
        services_.speed_display->setToolTip(QStringLiteral("Speed (%1)").arg(ReadoutText::unitName(unit)));
    showSpeed();
    emit speedUnitChanged(unit);
}

void SensorDisplayController::showSpeed() {
    QLCDNumber* display = services_.speed_display;
    if (!display)
        return;
    if (!speed_mph_) {
        display->setProperty(kSpeedMphProperty, QVariant());
        display->setProperty(kSpeedKnotsProperty, QVariant());
        display->display(QString());
        emit speedShown(QString());
        return;
    }
    // The speed stays on the display as the fix gave it, so what reads it (the reports)
    // writes it as the display shows it, whatever the unit.
    display->setProperty(kSpeedMphProperty, *speed_mph_);
    display->setProperty(kSpeedKnotsProperty, speed_knots_.value_or(0));
    const int32_t speed = ReadoutText::wholeSpeed(speed_knots_.value_or(0), speed_unit_).value_or(0);
    display->display(QStringLiteral("%1").arg(speed, 3, 10, QLatin1Char('0')));
    emit speedShown(QStringLiteral("%1 %2").arg(speed).arg(ReadoutText::unitName(speed_unit_)));
}

void SensorDisplayController::showRecordingStart() {
    setPlayPosition(0);
    const std::vector<SensorMoment>& moments = services_.data.moments;
    for (size_t i = 0; i < moments.size(); ++i) {
        if (moments[i].isGSensor()) {
            displaySampleIndex(static_cast<int32_t>(i));
            break;
        }
    }
    if (!timeline_ready_ || sensor_data_ == SensorDataPresence::Absent)
        return;
    last_shown_second_ = 0;
    showSecond(0);
    mapMarkerMove();
}

void SensorDisplayController::refreshCharts(const GSensorList& gsensor, const GpsList& gps) {
    const SensorChartSeries series = SensorChartSeries::gSensor(gsensor, SensorChartSeries::Origin::Leading);
    services_.page.ui().chartGSensor->setCurves(series);
    if (series.skipped_gsensor_records > 0)
        services_.dialogs.showMessage(&services_.page, MessageKind::Error, kCantDrawGSensor);
    BigChartWindow* chart_big = madeBigChart();
    if (chart_big && chart_big->isVisible())
        chart_big->refreshWhileShown(gsensor, gps);
}

void SensorDisplayController::clearCharts() {
    services_.page.ui().chartGSensor->clearCurves();
}

void SensorDisplayController::SpeedButton1Click() {
    if (!services_.chart_big)
        return;
    BigChartWindow* window = &services_.chart_big->get();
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
    cursor_time_ms_ = time_ms;
    if (BigChartWindow* chart_big = madeBigChart())
        chart_big->setCursorTime(time_ms);
}

BigChartWindow* SensorDisplayController::madeBigChart() const {
    return services_.chart_big ? services_.chart_big->ifMade() : nullptr;
}

} // namespace trevano
