/*
 * Builds the Road Track dialog's widgets from its form and owns them.
 */
#include "gui/library/TfrmTraceMap.h"

#include "ui_TfrmTraceMap.h"

namespace trevano {

TfrmTraceMap::TfrmTraceMap(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TfrmTraceMap>()) {
    ui_->setupUi(this);
}

TfrmTraceMap::~TfrmTraceMap() = default;

} // namespace trevano
