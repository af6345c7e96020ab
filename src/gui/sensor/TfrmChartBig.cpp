/*
 * Builds the enlarged chart dialog from its designer form, which the unique_ptr owns and frees.
 */
#include "gui/sensor/TfrmChartBig.h"

#include "ui_TfrmChartBig.h"

namespace trevano {

TfrmChartBig::TfrmChartBig(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmChartBig>()) {
    ui_->setupUi(this);
}

TfrmChartBig::~TfrmChartBig() = default;

} // namespace trevano
