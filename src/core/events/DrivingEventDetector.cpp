/*
 * Runs one recording's or trip's telemetry through the settings check, then through one manoeuvre
 * finder (G-sensor or GPS speed), then through the GPS stop, outage and speeding finders, and
 * returns all their events as one list. A single GpsMotion built from the fixes is shared by every
 * finder and by the vehicle-frame estimate. Bad settings stop everything before any telemetry is
 * read, so the result then holds only the problem text.
 */
#include "core/events/DrivingEventDetector.h"

#include "core/events/AccelerationEventFinder.h"
#include "core/events/AxisConvention.h"
#include "core/events/GpsEventFinder.h"
#include "core/events/GpsMotion.h"

#include <algorithm>

namespace trevano {

DrivingEventDetector::DrivingEventDetector(EventDetectionSettings settings)
    : m_settings(std::move(settings)) {}

DrivingEventDetection DrivingEventDetector::detect(const Telemetry& telemetry) const {
    DrivingEventDetection detection;
    detection.problem = m_settings.problem();
    // With settings that fail problem(), no events, no frame and no manoeuvres_from are set; the
    // caller sees only the words.
    if (!detection.problem.isEmpty())
        return detection;

    const GpsMotion motion(telemetry.fixes);
    // Readers give samples in time order; a file that wrote one out of place is put right
    // here rather than read as a jump back in time.
    const std::vector<AccelerationSample>* samples = &telemetry.acceleration;
    // The copy is made only when the samples are out of order; otherwise the pointer keeps reading
    // the telemetry's own vector.
    std::vector<AccelerationSample> sorted;
    const auto byTime = [](const AccelerationSample& a, const AccelerationSample& b) {
        return a.time_ms < b.time_ms;
    };
    if (!std::is_sorted(samples->begin(), samples->end(), byTime)) {
        sorted = *samples;
        // stable_sort keeps samples that share a time in the order the file gave them.
        std::stable_sort(sorted.begin(), sorted.end(), byTime);
        samples = &sorted;
    }

    std::vector<DrivingEvent>& events = detection.events;
    // A G-sensor that moves always wins; the GPS speed is used only without one, and only when the
    // fixes give intervals; with neither, manoeuvres_from stays empty.
    if (AccelerationEventFinder::moves(*samples)) {
        const VehicleFrame frame =
            VehicleFrame::estimate(*samples, motion, AxisConvention::forFormat(telemetry.format_name));
        const std::vector<DrivingEvent> found =
            AccelerationEventFinder::find(*samples, frame, motion, m_settings);
        events.insert(events.end(), found.begin(), found.end());
        detection.frame = frame;
        detection.manoeuvres_from = EventMeasurement::Accelerometer;
    } else if (!motion.intervals().empty()) {
        const std::vector<DrivingEvent> found = GpsEventFinder::speedChanges(motion, m_settings);
        events.insert(events.end(), found.begin(), found.end());
        detection.manoeuvres_from = EventMeasurement::GpsSpeed;
    }
    // Stops, outages and speeding come from the fixes whichever source gave the manoeuvres.
    for (const auto& found :
         {GpsEventFinder::stops(motion, m_settings), GpsEventFinder::outages(motion, m_settings),
          GpsEventFinder::speeding(motion, m_settings)})
        events.insert(events.end(), found.begin(), found.end());

    // Equal starts are ordered by kind in enum order, so a Stop and a GpsLost starting at the same
    // millisecond list Stop first; stable_sort keeps events equal in both in the order the finders
    // produced them.
    std::stable_sort(events.begin(), events.end(), [](const DrivingEvent& a, const DrivingEvent& b) {
        return a.start_ms != b.start_ms ? a.start_ms < b.start_ms : a.kind < b.kind;
    });
    return detection;
}

} // namespace trevano
