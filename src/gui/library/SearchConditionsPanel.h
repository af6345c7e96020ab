#pragma once

#include "core/library/SearchCriteria.h"
#include "core/places/NamedPlaces.h"
#include "core/sensor/SensorUnits.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class SearchConditionsPanel;
}

namespace trevano {

// The search form's further conditions, shown under its "More" button: a kind of driving
// event (with its least peak) the recording must hold, a named place it starts or ends at,
// and one it must not have stayed in the whole time (parked). Names of places are the
// user's text: shown as text.
class SearchConditionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchConditionsPanel(QWidget* parent = nullptr);
    ~SearchConditionsPanel() override;

    Ui::SearchConditionsPanel& ui() { return *ui_; }

    // The places to choose from; a place chosen before stays chosen while it is among them.
    void setPlaces(const NamedPlaces& places);
    // The unit a speeding minimum is typed in.
    void setSpeedUnit(SpeedUnit unit);

    // How many of the conditions are on.
    int conditionsOn() const;
    // Adds the conditions that are on to criteria. Empty when they could be added, else
    // what is wrong, as a sentence (a minimum that is not a number).
    QString addTo(SearchCriteria& criteria) const;

signals:
    void conditionsChanged();

private:
    void showUnit();

    std::unique_ptr<Ui::SearchConditionsPanel> ui_;
    NamedPlaces places_;
    SpeedUnit speed_unit_ = SpeedUnit::KilometresPerHour;
};

} // namespace trevano
