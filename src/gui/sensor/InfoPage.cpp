#include "gui/sensor/InfoPage.h"

#include "gui/map/MapWidget.h"
#include "ui_InfoPage.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace trevano {

namespace {

// Matches the map's own zoom buttons (8 px from the edge, 28 px square, 4 px apart), so
// the follow button sits as a third button under them.
constexpr int kMapButtonMargin_px = 8;
constexpr int kMapButtonSize_px = 28;
constexpr int kMapButtonGap_px = 4;

// A cross-hair: "keep the car in the middle". Drawn here so it needs no font or file.
QIcon followIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    painter.drawEllipse(QPointF(8, 8), 4.5, 4.5);
    painter.drawLine(QPointF(8, 0.5), QPointF(8, 4));
    painter.drawLine(QPointF(8, 12), QPointF(8, 15.5));
    painter.drawLine(QPointF(0.5, 8), QPointF(4, 8));
    painter.drawLine(QPointF(12, 8), QPointF(15.5, 8));
    painter.setBrush(QColor(0xd9, 0x30, 0x25));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(8, 8), 2, 2);
    return QIcon(pixmap);
}

} // namespace

InfoPage::InfoPage(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::InfoPage>()) {
    ui_->setupUi(this);
    // The dark ground of the page comes from its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    ui_->SpeedButton1->raise();
    // The map lies over its "MAP" label, which shows when there is no map.
    ui_->wbrGoogleMap->raise();
    ui_->wbrGoogleMap->setContextMenuPolicy(Qt::NoContextMenu);

    follow_ = new QToolButton(ui_->wbrGoogleMap);
    follow_->setObjectName(QStringLiteral("btnFollow"));
    follow_->setCheckable(true);
    follow_->setIcon(followIcon());
    follow_->setToolTip(tr("Follow the car"));
    follow_->setFixedSize(kMapButtonSize_px, kMapButtonSize_px);
    follow_->setCursor(Qt::ArrowCursor);
    follow_->setFocusPolicy(Qt::NoFocus);
    follow_->move(kMapButtonMargin_px, kMapButtonMargin_px + 2 * (kMapButtonSize_px + kMapButtonGap_px));

    for (QLabel* indicator :
         {ui_->imgGXLeft, ui_->imgGXRight, ui_->imgGYLeft, ui_->imgGYRight, ui_->imgGZLeft, ui_->imgGZRight})
        indicator->hide();
}

InfoPage::~InfoPage() = default;

} // namespace trevano
