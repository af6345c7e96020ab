#include "gui/reports/TfrmDataPrint.h"

#include "ui_TfrmDataPrint.h"

namespace trevano {

TfrmDataPrint::TfrmDataPrint(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmDataPrint>()) {
    ui_->setupUi(this);
}

TfrmDataPrint::~TfrmDataPrint() = default;

} // namespace trevano
