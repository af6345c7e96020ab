#include "gui/reports/TfrmCollectImage.h"

#include "ui_TfrmCollectImage.h"

namespace trevano {

TfrmCollectImage::TfrmCollectImage(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmCollectImage>()) {
    ui_->setupUi(this);
}

TfrmCollectImage::~TfrmCollectImage() = default;

} // namespace trevano
