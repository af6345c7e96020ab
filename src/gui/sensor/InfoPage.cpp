#include "gui/sensor/InfoPage.h"

#include "ui_InfoPage.h"

#include <QWebEnginePage>

namespace trevano {

InfoPage::InfoPage(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::InfoPage>()) {
    ui_->setupUi(this);
    // The dark ground of the page comes from its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    ui_->SpeedButton1->raise();
    // The map lies over its "MAP" label and shows no scroll bars of its own.
    ui_->wbrGoogleMap->raise();
    ui_->wbrGoogleMap->setContextMenuPolicy(Qt::NoContextMenu);
    // Dark until the page has drawn, like the rest of the panel.
    ui_->wbrGoogleMap->page()->setBackgroundColor(QColor(0x1f, 0x24, 0x2b));
    for (QLabel* indicator :
         {ui_->imgGXLeft, ui_->imgGXRight, ui_->imgGYLeft, ui_->imgGYRight, ui_->imgGZLeft, ui_->imgGZRight})
        indicator->hide();
}

InfoPage::~InfoPage() = default;

} // namespace trevano
