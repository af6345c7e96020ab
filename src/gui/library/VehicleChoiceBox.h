#pragma once

#include <QComboBox>
#include <QStringList>

class QStandardItemModel;

namespace trevano {

// The search page's vehicle choice: "All vehicles", or one or more vehicles checked in its
// list (a click checks or clears a vehicle and leaves the list open; "All vehicles" clears
// every check). The box reads "All vehicles", the one vehicle's name, or how many are
// checked. Names come from a user: shown as text on one line, kept as they are.
class VehicleChoiceBox : public QComboBox {
    Q_OBJECT

public:
    explicit VehicleChoiceBox(QWidget* parent = nullptr);

    // The library's vehicles; the checks of names still there are kept.
    void setVehicles(const QStringList& names);
    QStringList vehicles() const;
    // Empty: every vehicle.
    QStringList checkedVehicles() const;
    void setChecked(const QString& name, bool checked);
    void checkNone();
    // What the closed box reads.
    QString summaryText() const;

    void showPopup() override;

signals:
    // The list is about to open: the time to read the library's vehicles again.
    void popupAboutToShow();
    void choiceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleRow(int row);
    void showSummary();

    QStandardItemModel* model_;
};

} // namespace trevano
