#include "gui/settings/TfrmSetting.h"

#include "ui_TfrmSetting.h"

namespace trevano {

TfrmSetting::TfrmSetting(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmSetting>()) {
    ui_->setupUi(this);
}

TfrmSetting::~TfrmSetting() = default;

} // namespace trevano
