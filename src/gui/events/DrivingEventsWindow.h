#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/events/DrivingEvent.h"
#include "core/places/NamedPlaces.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class DrivingEventsWindow;
}

namespace trevano {

// The "Events" list beside the main window: one row per driving event of what plays (its
// kind, its time on the timeline, its value with the unit and where it was: the named
// place it lies in, else its latitude and longitude), a box that shows one kind only, and
// a click on a row that takes playback there (eventChosen), and the doors to the named
// places and the thresholds. Every text is plain text in
// a table cell; a place's name is the user's own text, shown exactly as typed.
// Closing it only hides it.
class DrivingEventsWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kKindColumn = 0;
    static constexpr int kTimeColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kPlaceColumn = 3;

    explicit DrivingEventsWindow(QWidget* parent = nullptr);
    ~DrivingEventsWindow() override;

    Ui::DrivingEventsWindow& ui() { return *ui_; }

    // Rows for the events, in their order; the kind chosen stays chosen.
    void setEvents(const std::vector<DrivingEvent>& events, const NamedPlaces& places, DecimalCommaMode mode);
    // Shows that the events of a trip are still being looked for.
    void showDetecting();
    // The kind shown, or every kind.
    std::optional<DrivingEventKind> kindShown() const;
    void showKind(std::optional<DrivingEventKind> kind);
    // Rows not hidden by the kind box.
    int shownRowCount() const;

    // The event of the row chosen last (an index of the list given to setEvents()); none
    // until a row is chosen and after new events.
    std::optional<int> chosenEvent() const { return chosen_; }

signals:
    // A row was clicked: the index of its event in the list given to setEvents().
    void eventChosen(int index);
    // "Mark clip around it": a clip from margin_ms before the chosen event's start to
    // margin_ms after its end.
    void clipAroundRequested(int index, quint32 margin_ms);
    // "Places…" and "Thresholds…": the user wants to change the named places or what
    // counts as an event.
    void placesRequested();
    void thresholdsRequested();

private:
    void applyFilter();

    std::unique_ptr<Ui::DrivingEventsWindow> ui_;
    std::vector<DrivingEventKind> row_kinds_;
    std::optional<int> chosen_;
};

} // namespace trevano
