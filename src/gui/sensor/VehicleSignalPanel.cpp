#include "gui/sensor/VehicleSignalPanel.h"

#include "core/sensor/ReadoutText.h"

#include "core/sensor/SensorData.h"
#include "core/sensor/TelemetryLists.h"
#include "core/telemetry/VehicleSignalText.h"
#include "gui/map/MapWidget.h"
#include "gui/sensor/InfoPage.h"
#include "ui_InfoPage.h"

#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

const QString kNone = QStringLiteral("-");
// Between the map and the panel, as between the page's other panels.
constexpr int kGap_px = 3;

QString speedText(const std::optional<double>& speed_mps, SpeedUnit unit) {
    // Faster than any car: a damaged message.
    constexpr double kMaxSpeed_mps = 150;
    if (!speed_mps || !std::isfinite(*speed_mps) || std::abs(*speed_mps) > kMaxSpeed_mps)
        return kNone;
    // Written as every speed read-out writes it (the unit's whole number), so the two agree.
    return ReadoutText::speedText(ReadoutText::knotsFromMetresPerSecond(std::abs(*speed_mps)), unit);
}

} // namespace

VehicleSignalPanel::VehicleSignalPanel(InfoPage& page, const SensorData& data, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_data(data) {
    Ui::InfoPage& ui = m_page.ui();
    // Texts from a file are shown as text, never as markup.
    for (QLabel* label : {ui.lblVehicleGear, ui.lblVehicleSpeed, ui.lblVehiclePedal, ui.lblVehicleSteering,
                          ui.lblVehicleAutopilot})
        label->setTextFormat(Qt::PlainText);
    ui.pnlVehicle->hide();
    m_whole_map = ui.wbrGoogleMap->geometry();
    connect(ui.trbarProgress, &QSlider::valueChanged, this, &VehicleSignalPanel::showAt);
}

void VehicleSignalPanel::recordingOpened() {
    const Telemetry& telemetry = m_data.telemetry;
    const std::size_t shown = telemetry.defect ? std::min(telemetry.defect->vehicle_signals_before,
                                                          telemetry.vehicle_signals.size())
                                               : telemetry.vehicle_signals.size();
    m_signals.assign(telemetry.vehicle_signals.begin(),
                     telemetry.vehicle_signals.begin() + std::ptrdiff_t(shown));
    // Readers give time order; a damaged file must not make the search below wrong.
    std::stable_sort(
        m_signals.begin(), m_signals.end(),
        [](const VehicleSignalSample& a, const VehicleSignalSample& b) { return a.time_ms < b.time_ms; });
    m_last_position_ms.reset();
    Ui::InfoPage& ui = m_page.ui();
    ui.pnlVehicle->setVisible(!m_signals.empty());
    // The map (and its "MAP" label behind it) ends above the panel while it shows.
    QRect map = m_whole_map;
    if (!m_signals.empty())
        map.setBottom(ui.pnlVehicle->geometry().top() - kGap_px - 1);
    ui.wbrGoogleMap->setGeometry(map);
    ui.lblMap->setGeometry(map);
    showAt(ui.trbarProgress->value());
}

void VehicleSignalPanel::setSpeedUnit(SpeedUnit unit) {
    m_speed_unit = unit;
    if (m_last_position_ms)
        showAt(*m_last_position_ms);
}

void VehicleSignalPanel::showAt(int position_ms) {
    if (m_signals.empty())
        return;
    m_last_position_ms = position_ms;
    const auto time_ms = static_cast<std::uint32_t>(std::max(0, position_ms));
    // The last sample at or before the position.
    const auto after = std::upper_bound(
        m_signals.begin(), m_signals.end(), time_ms,
        [](std::uint32_t time, const VehicleSignalSample& sample) { return time < sample.time_ms; });
    if (after == m_signals.begin()) {
        // Before the first picture's signals: the first ones (the clip starts with them).
        show(&m_signals.front());
        return;
    }
    const VehicleSignalSample& sample = *(after - 1);
    show(time_ms - sample.time_ms <= kHold_ms ? &sample : nullptr);
}

void VehicleSignalPanel::show(const VehicleSignalSample* sample) {
    Ui::InfoPage& ui = m_page.ui();
    if (!sample) {
        for (QLabel* label : {ui.lblVehicleGear, ui.lblVehicleSpeed, ui.lblVehiclePedal,
                              ui.lblVehicleSteering, ui.lblVehicleAutopilot})
            label->setText(kNone);
        setLit(ui.lblVehicleBlinkerLeft, false);
        setLit(ui.lblVehicleBlinkerRight, false);
        setLit(ui.lblVehicleBrake, false);
        return;
    }
    ui.lblVehicleGear->setText(VehicleSignalText::gearLetter(sample->gear));
    ui.lblVehicleSpeed->setText(speedText(sample->speed_mps, m_speed_unit));
    ui.lblVehiclePedal->setText(VehicleSignalText::acceleratorText(sample->accelerator_percent));
    ui.lblVehicleSteering->setText(VehicleSignalText::steeringText(sample->steering_deg));
    ui.lblVehicleAutopilot->setText(VehicleSignalText::autopilotName(sample->autopilot));
    setLit(ui.lblVehicleBlinkerLeft,
           sample->blinker == BlinkerState::Left || sample->blinker == BlinkerState::Both);
    setLit(ui.lblVehicleBlinkerRight,
           sample->blinker == BlinkerState::Right || sample->blinker == BlinkerState::Both);
    setLit(ui.lblVehicleBrake, sample->brake == BrakeState::Applied);
}

void VehicleSignalPanel::setLit(QLabel* label, bool lit) {
    if (label->property(kLitProperty).toBool() == lit)
        return;
    label->setProperty(kLitProperty, lit);
    // The style sheet colours lit labels: it is applied again for the new property.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace trevano
