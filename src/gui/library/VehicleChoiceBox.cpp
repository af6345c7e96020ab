#include "gui/library/VehicleChoiceBox.h"

#include "core/common/DisplayName.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStandardItemModel>

namespace trevano {

namespace {

constexpr int kNameRole = Qt::UserRole + 1;

QString allVehiclesText() {
    return QStringLiteral("All vehicles");
}

} // namespace

VehicleChoiceBox::VehicleChoiceBox(QWidget* parent)
    : QComboBox(parent)
    , model_(new QStandardItemModel(this)) {
    setModel(model_);
    // The summary is the box's placeholder: drawn as its text, not greyed as a hint.
    QPalette shown = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        shown.setColor(group, QPalette::PlaceholderText, shown.color(group, QPalette::ButtonText));
    setPalette(shown);
    auto* all = new QStandardItem(allVehiclesText());
    all->setFlags(Qt::ItemIsEnabled);
    model_->appendRow(all);
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
    // The box never has a current item: what it reads is the summary (its placeholder).
    // Choosing an item with the keys while it is closed chooses that vehicle alone.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row < 0)
            return;
        const QSignalBlocker blocker(this);
        for (int other = 1; other < model_->rowCount(); ++other)
            model_->item(other)->setCheckState(other == row ? Qt::Checked : Qt::Unchecked);
        setCurrentIndex(-1);
        showSummary();
        emit choiceChanged();
    });
    setCurrentIndex(-1);
    showSummary();
}

void VehicleChoiceBox::setVehicles(const QStringList& names) {
    const QStringList checked = checkedVehicles();
    const QSignalBlocker blocker(this);
    model_->removeRows(1, model_->rowCount() - 1);
    for (const QString& name : names) {
        auto* item = new QStandardItem(DisplayName::singleLine(name));
        item->setData(name, kNameRole);
        item->setToolTip(DisplayName::singleLine(name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(name) ? Qt::Checked : Qt::Unchecked);
        model_->appendRow(item);
    }
    setCurrentIndex(-1);
    showSummary();
}

QStringList VehicleChoiceBox::vehicles() const {
    QStringList names;
    for (int row = 1; row < model_->rowCount(); ++row)
        names << model_->item(row)->data(kNameRole).toString();
    return names;
}

QStringList VehicleChoiceBox::checkedVehicles() const {
    QStringList names;
    for (int row = 1; row < model_->rowCount(); ++row)
        if (model_->item(row)->checkState() == Qt::Checked)
            names << model_->item(row)->data(kNameRole).toString();
    return names;
}

void VehicleChoiceBox::setChecked(const QString& name, bool checked) {
    for (int row = 1; row < model_->rowCount(); ++row)
        if (model_->item(row)->data(kNameRole).toString() == name)
            model_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    showSummary();
    emit choiceChanged();
}

void VehicleChoiceBox::checkNone() {
    for (int row = 1; row < model_->rowCount(); ++row)
        model_->item(row)->setCheckState(Qt::Unchecked);
    showSummary();
    emit choiceChanged();
}

QString VehicleChoiceBox::summaryText() const {
    const QStringList checked = checkedVehicles();
    if (checked.isEmpty())
        return allVehiclesText();
    if (checked.size() == 1)
        return DisplayName::singleLine(checked.first());
    return QStringLiteral("%1 vehicles").arg(checked.size());
}

void VehicleChoiceBox::showSummary() {
    setPlaceholderText(summaryText());
    setToolTip(checkedVehicles().isEmpty()
                   ? QStringLiteral("Recordings of every vehicle")
                   : QStringLiteral("Only the recordings of %1")
                         .arg(DisplayName::singleLine(checkedVehicles().join(QStringLiteral(", ")))));
    update();
}

void VehicleChoiceBox::showPopup() {
    emit popupAboutToShow();
    QComboBox::showPopup();
}

void VehicleChoiceBox::toggleRow(int row) {
    if (row == 0) {
        checkNone();
        hidePopup();
        return;
    }
    if (row < 0 || row >= model_->rowCount())
        return;
    QStandardItem* item = model_->item(row);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    showSummary();
    emit choiceChanged();
}

bool VehicleChoiceBox::eventFilter(QObject* watched, QEvent* event) {
    // A click or Space on a vehicle checks or clears it and leaves the list open.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            toggleRow(index.row());
        return true;
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            toggleRow(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace trevano
