/*
 * Draws the file list's header by hand and turns a press on section 0 into a check-all toggle.
 * paintSection fills each section with the fixed colour. It then draws either a centred check box
 * that mirrors all_checked_ (section 0), or bold model header text with a sort arrow at the right
 * edge (other sections). mousePressEvent takes presses on section 0 for itself, and passes all
 * others to QHeaderView so sectionClicked and sorting keep working. setAllChecked only changes
 * what is drawn and emits nothing, so a caller can bring the box into line without a signal loop.
 */
#include "gui/library/FileListHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

namespace trevano {

FileListHeaderView::FileListHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , fixed_colour_(79, 93, 124) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    // Section -1 matches no column, so no arrow is drawn until a sort sets one.
    setSortIndicator(-1, Qt::AscendingOrder);
}

void FileListHeaderView::setAllChecked(bool checked) {
    all_checked_ = checked;
    viewport()->update();
}

void FileListHeaderView::setFixedColour(const QColor& colour) {
    fixed_colour_ = colour;
    viewport()->update();
}

void FileListHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
    painter->save();
    painter->fillRect(rect, fixed_colour_);
    // Section 0 shows only the box, never header text.
    if (logical_index == 0) {
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (all_checked_ ? QStyle::State_On : QStyle::State_Off);
        const QSize size = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, this).size();
        // The box's top-left is the section centre less half the style's indicator size; e.g. a
        // 16x16 indicator in a section centred at (40,12) lands at (32,4).
        box.rect = QRect(rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
    } else {
        QFont bold = font();
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(QColor(135, 206, 235));
        const QString text =
            model() ? model()->headerData(logical_index, orientation()).toString() : QString();
        painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (isSortIndicatorShown() && sortIndicatorSection() == logical_index) {
            QStyleOptionHeader arrow;
            arrow.initFrom(this);
            // Ascending order is drawn with the SortDown arrow, descending with SortUp.
            arrow.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                             : QStyleOptionHeader::SortUp;
            // The arrow takes the 12 pixels ending 4 pixels short of the section's right edge, the
            // same inset the text keeps.
            arrow.rect = QRect(rect.right() - 16, rect.top(), 12, rect.height());
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        }
    }
    painter->restore();
}

void FileListHeaderView::mousePressEvent(QMouseEvent* event) {
    // The base handler is skipped here, so section 0 never emits sectionClicked and never starts a
    // sort.
    if (logicalIndexAt(event->position().toPoint()) == 0) {
        setAllChecked(!all_checked_);
        emit checkAllClicked(all_checked_);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

} // namespace trevano
