#include "gui/reports/TfrmAccPrint.h"

#include "ui_TfrmAccPrint.h"

namespace trevano {

TfrmAccPrint::TfrmAccPrint(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmAccPrint>()) {
    ui_->setupUi(this);
}

TfrmAccPrint::~TfrmAccPrint() = default;

} // namespace trevano
