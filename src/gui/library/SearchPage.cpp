/*
 * Builds the search page's widgets from its form and keeps them for callers through ui().
 */
#include "gui/library/SearchPage.h"

#include "ui_SearchPage.h"

namespace trevano {

SearchPage::SearchPage(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::SearchPage>()) {
    ui_->setupUi(this);
}

SearchPage::~SearchPage() = default;

} // namespace trevano
