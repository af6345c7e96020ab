#include "gui/events/DrivingEventsController.h"

#include "core/events/DrivingEventDetector.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QMetaObject>

#include <algorithm>

namespace trevano {

DrivingEventsController::DrivingEventsController(QObject* parent)
    : QObject(parent) {
    // One trip at a time: a newer one waits for the older read to end and supersedes it.
    workers_.setMaxThreadCount(1);
}

DrivingEventsController::~DrivingEventsController() {
    ++generation_;
    workers_.clear();
    workers_.waitForDone();
}

void DrivingEventsController::detectRecording(const Telemetry& telemetry) {
    source_ = telemetry;
    detectIn(telemetry);
}

void DrivingEventsController::detectTrip(std::vector<TimelinePart> parts) {
    startTrip(parts);
    source_ = std::move(parts);
}

void DrivingEventsController::detectAgain() {
    // The source stays: detecting again does not change what is open.
    if (const auto* telemetry = std::get_if<Telemetry>(&source_))
        detectIn(*telemetry);
    else if (const auto* parts = std::get_if<std::vector<TimelinePart>>(&source_))
        startTrip(*parts);
}

void DrivingEventsController::detectIn(const Telemetry& telemetry) {
    const DrivingEventDetection found = DrivingEventDetector(settings_).detect(telemetry);
    ++generation_;
    pending_ = 0;
    problem_ = found.problem;
    events_ = found.events;
    emit eventsChanged();
}

void DrivingEventsController::startTrip(const std::vector<TimelinePart>& parts) {
    const std::uint64_t generation = ++generation_;
    events_.clear();
    problem_.clear();
    // Only the newest trip matters: one still waiting to start is dropped.
    workers_.clear();
    pending_ = 1;
    emit eventsChanged();
    workers_.start([this, generation, parts, settings = settings_] {
        const TripTelemetryReading reading = TripTelemetry::join(parts, TelemetryReaderRegistry::standard());
        DrivingEventDetection found = DrivingEventDetector(settings).detect(reading.telemetry);
        QMetaObject::invokeMethod(
            this,
            [this, generation, found = std::move(found)]() mutable {
                if (generation != generation_)
                    return;
                pending_ = 0;
                problem_ = found.problem;
                events_ = std::move(found.events);
                emit eventsChanged();
            },
            Qt::QueuedConnection);
    });
}

void DrivingEventsController::setEvents(std::vector<DrivingEvent> events) {
    source_ = std::monostate{};
    ++generation_;
    pending_ = 0;
    problem_.clear();
    events_ = std::move(events);
    emit eventsChanged();
}

std::uint32_t DrivingEventsController::jumpTargetOf(const DrivingEvent& event) {
    return event.start_ms > kLeadInMs ? event.start_ms - kLeadInMs : 0;
}

std::optional<std::uint32_t> DrivingEventsController::nextTarget(std::uint32_t position_ms) const {
    std::optional<std::uint32_t> best;
    for (const DrivingEvent& event : events_) {
        const std::uint32_t target = jumpTargetOf(event);
        if (target > position_ms + kPassedMs && (!best || target < *best))
            best = target;
    }
    return best;
}

std::optional<std::uint32_t> DrivingEventsController::previousTarget(std::uint32_t position_ms) const {
    std::optional<std::uint32_t> best;
    for (const DrivingEvent& event : events_) {
        const std::uint32_t target = jumpTargetOf(event);
        if (std::uint64_t(target) + kBackGraceMs < position_ms && (!best || target > *best))
            best = target;
    }
    return best;
}

void DrivingEventsController::jumpToNext(quint32 position_ms) {
    if (const std::optional<std::uint32_t> target = nextTarget(position_ms))
        emit seekRequested(*target);
}

void DrivingEventsController::jumpToPrevious(quint32 position_ms) {
    if (const std::optional<std::uint32_t> target = previousTarget(position_ms))
        emit seekRequested(*target);
}

void DrivingEventsController::jumpToEvent(int index) {
    if (index < 0 || std::size_t(index) >= events_.size())
        return;
    emit seekRequested(jumpTargetOf(events_[std::size_t(index)]));
}

} // namespace trevano
