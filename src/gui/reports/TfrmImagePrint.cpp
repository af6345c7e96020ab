#include "gui/reports/TfrmImagePrint.h"

#include "ui_TfrmImagePrint.h"

namespace trevano {

TfrmImagePrint::TfrmImagePrint(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmImagePrint>()) {
    ui_->setupUi(this);
}

TfrmImagePrint::~TfrmImagePrint() = default;

} // namespace trevano
