#include "gui/events/DrivingEventsWindow.h"

#include "core/events/DrivingEventNames.h"
#include "gui/events/DrivingEventText.h"
#include "render/map/DrivingEventSymbols.h"
#include "ui_DrivingEventsWindow.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace trevano {

namespace {

// The kind's mark as on the bar and the map, so the list reads as a legend too.
QIcon kindIcon(DrivingEventKind kind) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    SymbolShapes::draw(painter, DrivingEventSymbols::shapeOf(kind), DrivingEventSymbols::colourOf(kind),
                       QPointF(7, 7), 10);
    return QIcon(pixmap);
}

} // namespace

DrivingEventsWindow::DrivingEventsWindow(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::DrivingEventsWindow>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->cmbEventKind->addItem(QStringLiteral("All kinds"), -1);
    for (DrivingEventKind kind : DrivingEventNames::allKinds())
        ui_->cmbEventKind->addItem(kindIcon(kind), DrivingEventNames::caption(kind), int(kind));
    ui_->grdEvents->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->grdEvents->horizontalHeader()->setStretchLastSection(true);
    connect(ui_->cmbEventKind, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(ui_->grdEvents, &QTableWidget::cellClicked, this, [this](int row, int) {
        chosen_ = row;
        ui_->btnMarkClip->setEnabled(true);
        emit eventChosen(row);
    });
    connect(ui_->btnMarkClip, &QPushButton::clicked, this, [this] {
        if (chosen_)
            emit clipAroundRequested(*chosen_, quint32(ui_->spnClipMargin->value()) * 1000);
    });
    connect(ui_->btnPlaces, &QPushButton::clicked, this, &DrivingEventsWindow::placesRequested);
    connect(ui_->btnThresholds, &QPushButton::clicked, this, &DrivingEventsWindow::thresholdsRequested);
    setEvents({}, NamedPlaces{}, DecimalCommaMode::Point);
}

DrivingEventsWindow::~DrivingEventsWindow() = default;

void DrivingEventsWindow::setEvents(const std::vector<DrivingEvent>& events, const NamedPlaces& places,
                                    DecimalCommaMode mode) {
    QTableWidget& grid = *ui_->grdEvents;
    grid.clearContents();
    grid.setRowCount(int(events.size()));
    row_kinds_.clear();
    chosen_.reset();
    ui_->btnMarkClip->setEnabled(false);
    for (int row = 0; row < int(events.size()); ++row) {
        const DrivingEvent& event = events[std::size_t(row)];
        row_kinds_.push_back(event.kind);
        auto* kind = new QTableWidgetItem(kindIcon(event.kind), DrivingEventNames::caption(event.kind));
        grid.setItem(row, kKindColumn, kind);
        grid.setItem(row, kTimeColumn, new QTableWidgetItem(DrivingEventText::timeText(event)));
        auto* value = new QTableWidgetItem(DrivingEventText::valueText(event));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid.setItem(row, kValueColumn, value);
        grid.setItem(row, kPlaceColumn,
                     new QTableWidgetItem(DrivingEventText::placeText(event, places, mode)));
    }
    applyFilter();
}

void DrivingEventsWindow::showDetecting() {
    setEvents({}, NamedPlaces{}, DecimalCommaMode::Point);
    ui_->lblEventCount->setText(QStringLiteral("Looking for events in the trip…"));
}

std::optional<DrivingEventKind> DrivingEventsWindow::kindShown() const {
    const int kind = ui_->cmbEventKind->currentData().toInt();
    if (kind < 0)
        return std::nullopt;
    return static_cast<DrivingEventKind>(kind);
}

void DrivingEventsWindow::showKind(std::optional<DrivingEventKind> kind) {
    const int index = ui_->cmbEventKind->findData(kind ? int(*kind) : -1);
    ui_->cmbEventKind->setCurrentIndex(std::max(0, index));
}

int DrivingEventsWindow::shownRowCount() const {
    int shown = 0;
    for (int row = 0; row < ui_->grdEvents->rowCount(); ++row)
        shown += ui_->grdEvents->isRowHidden(row) ? 0 : 1;
    return shown;
}

void DrivingEventsWindow::applyFilter() {
    const std::optional<DrivingEventKind> kind = kindShown();
    for (int row = 0; row < int(row_kinds_.size()); ++row)
        ui_->grdEvents->setRowHidden(row, kind && row_kinds_[std::size_t(row)] != *kind);
    const int shown = shownRowCount();
    const int all = int(row_kinds_.size());
    const QString noun = all == 1 ? QStringLiteral("event") : QStringLiteral("events");
    ui_->lblEventCount->setText(shown == all ? QStringLiteral("%1 %2").arg(all).arg(noun)
                                             : QStringLiteral("%1 of %2 %3").arg(shown).arg(all).arg(noun));
}

} // namespace trevano
