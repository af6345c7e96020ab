#pragma once

#include <QWidget>

#include <memory>

class QToolButton;

namespace Ui {
class InfoPage;
}

namespace trevano {

// The information page of the main window (forms/InfoPage.ui): the open recording's
// name, the GPS date-time and position, the three accelerations with their direction
// pictures, the play-time read-outs and slider, the G-sensor chart strip and the map.
// It only lays the controls out; SensorDisplayController fills them.
class InfoPage : public QWidget {
    Q_OBJECT
public:
    explicit InfoPage(QWidget* parent = nullptr);
    ~InfoPage() override;

    Ui::InfoPage& ui() { return *ui_; }
    // "btnFollow" on the map, under its zoom buttons: checked while the map follows the car.
    QToolButton* followButton() const { return follow_; }

private:
    std::unique_ptr<Ui::InfoPage> ui_;
    QToolButton* follow_ = nullptr;
};

} // namespace trevano
