/*
 * Shows item texts as radio buttons in a grid with a set number of columns, and tracks the checked
 * one as an index, -1 for none. A check from a click, from setItemIndex or from a rebuild is
 * recorded and announced in onButtonToggled.
 */
#include "gui/settings/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

namespace trevano {

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    connect(group_, &QButtonGroup::idToggled, this, &RadioGroup::onButtonToggled);
}

void RadioGroup::setItems(const QStringList& items) {
    items_ = items;
    rebuild();
}

void RadioGroup::setColumns(int columns) {
    columns_ = std::max(1, columns);
    rebuild();
}

void RadioGroup::setItemIndex(int index) {
    // Any index outside the buttons, -1 included, means no button is checked.
    if (index < -1 || index >= buttons_.size())
        index = -1;
    if (index == index_)
        return;
    if (index >= 0) {
        buttons_[index]->setChecked(true); // onButtonToggled records and announces it
        return;
    }
    // An exclusive group keeps its checked button checked, so exclusivity is lifted while that
    // button is unchecked.
    group_->setExclusive(false);
    buttons_[index_]->setChecked(false);
    group_->setExclusive(true);
    index_ = -1;
    emit itemIndexChanged(index_);
}

QRadioButton* RadioGroup::button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

QSize RadioGroup::minimumSizeHint() const {
    // The caption sits inset in the frame's top edge, with room on both sides.
    constexpr int kCaptionInset_px = 16;
    QSize hint = QGroupBox::minimumSizeHint();
    if (!title().isEmpty())
        hint.setWidth(
            std::max(hint.width(), fontMetrics().horizontalAdvance(title()) + 2 * kCaptionInset_px));
    return hint;
}

void RadioGroup::rebuild() {
    const int kept_index = index_;
    qDeleteAll(buttons_);
    buttons_.clear();
    // Cleared first so that re-checking the kept button below reaches onButtonToggled as a change
    // and is announced again; a kept index past the new items leaves none checked.
    index_ = -1;
    auto* grid = static_cast<QGridLayout*>(layout());
    for (int i = 0; i < items_.size(); ++i) {
        auto* radio = new QRadioButton(items_[i], this);
        radio->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
        group_->addButton(radio, i);
        // Row-major: with 3 columns, item 4 sits at row 1, column 1.
        grid->addWidget(radio, i / columns_, i % columns_);
        buttons_ << radio;
    }
    for (int column = 0; column < columns_; ++column)
        grid->setColumnStretch(column, 1);
    if (kept_index >= 0 && kept_index < buttons_.size())
        buttons_[kept_index]->setChecked(true);
}

void RadioGroup::onButtonToggled(int id, bool checked) {
    // The uncheck of the old button and a repeat of the current one are ignored.
    if (!checked || id == index_)
        return;
    index_ = id;
    emit itemIndexChanged(index_);
}

} // namespace trevano
