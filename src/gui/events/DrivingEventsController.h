#pragma once

#include "core/events/DrivingEvent.h"
#include "core/events/EventDetectionSettings.h"
#include "core/events/TripTelemetry.h"
#include "core/telemetry/Telemetry.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace trevano {

// The driving events of what the viewer plays: found when a recording or a whole trip is
// opened, on the timeline the progress bar shows, and the way to them. The marks on the
// bar, the events list and the map's symbols show events() and follow eventsChanged();
// N / Shift+N, a click in the list and a click on a symbol become seekRequested, a few
// seconds before the event so the user sees what led up to it.
//
// A recording's telemetry is already read when it opens, and detecting in it takes a few
// milliseconds, so that happens at once. A trip's files are read again and joined
// (TripTelemetry::join) on a worker thread; its events arrive by a queued call, and only
// if no other recording was opened meanwhile.
class DrivingEventsController : public QObject {
    Q_OBJECT
public:
    // How long before an event's start a jump lands.
    static constexpr std::uint32_t kLeadInMs = 3000;
    // After a jump the picture stands at its target (or a frame before it): the next jump
    // forward goes past anything this close, so N steps from event to event.
    static constexpr std::uint32_t kPassedMs = 250;
    // Shift+N this soon after an event's jump target goes to the event before it, as a
    // "previous" button does, rather than back to the start of the same one.
    static constexpr std::uint32_t kBackGraceMs = 1000;

    explicit DrivingEventsController(QObject* parent = nullptr);
    ~DrivingEventsController() override;

    void setSettings(const EventDetectionSettings& settings) { settings_ = settings; }
    const EventDetectionSettings& settings() const { return settings_; }

    // Detects in a recording's telemetry now.
    void detectRecording(const Telemetry& telemetry);
    // Reads the trip's files on a worker and detects in their joined telemetry; the events
    // (none until then) arrive with eventsChanged.
    void detectTrip(std::vector<TimelinePart> parts);
    // Detects again, with the settings set now, in what was detected in last (the
    // recording's telemetry as it was given, or the trip's files, read again); nothing
    // happens when there is none (nothing open, or events set from outside).
    void detectAgain();
    // What was found, or none (a closed recording); a pending trip's result is dropped.
    void setEvents(std::vector<DrivingEvent> events);
    void clear() { setEvents({}); }

    const std::vector<DrivingEvent>& events() const { return events_; }
    // Whether a trip's events are still being looked for.
    bool detecting() const { return pending_ > 0; }
    // Empty when the last detection ran; else why not (settings that do not make sense).
    const QString& problem() const { return problem_; }

    // Where a jump to the event lands: kLeadInMs before its start (the timeline's start at most).
    static std::uint32_t jumpTargetOf(const DrivingEvent& event);
    // The first event whose jump target lies beyond the position (by more than kPassedMs).
    std::optional<std::uint32_t> nextTarget(std::uint32_t position_ms) const;
    // The last event whose jump target lies before the position (by more than kBackGraceMs).
    std::optional<std::uint32_t> previousTarget(std::uint32_t position_ms) const;

public slots:
    // N and Shift+N: nothing happens past the last event or before the first.
    void jumpToNext(quint32 position_ms);
    void jumpToPrevious(quint32 position_ms);
    // A click in the list or on the map: to the event of that index of events().
    void jumpToEvent(int index);

signals:
    void eventsChanged();
    void seekRequested(quint32 position_ms);

private:
    void detectIn(const Telemetry& telemetry);
    void startTrip(const std::vector<TimelinePart>& parts);

    EventDetectionSettings settings_;
    // What the events were found in, for detectAgain().
    std::variant<std::monostate, Telemetry, std::vector<TimelinePart>> source_;
    std::vector<DrivingEvent> events_;
    QString problem_;
    // Each detection's number: a trip's result counts only while it is the latest.
    std::uint64_t generation_ = 0;
    int pending_ = 0;
    QThreadPool workers_;
};

} // namespace trevano
