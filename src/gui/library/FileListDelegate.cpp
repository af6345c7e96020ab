#include "gui/library/FileListDelegate.h"

#include "core/common/DisplayName.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace trevano {

namespace {

// The selection's blue shading, dark enough at both ends for its yellow text to read at
// 4.9:1 or better (WCAG's 4.5:1 for text, as the dialogs are).
const QColor kSelectionTop(52, 108, 180);
const QColor kSelectionBottom(30, 70, 140);
const QColor kSelectionText(Qt::yellow);
const QColor kBorder(213, 166, 135);
const QPoint kPictureOffset(30, 3);

} // namespace

void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QModelIndex check_cell = index.siblingAtColumn(0);
    const bool checked = check_cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool marked = checked || (option.state & QStyle::State_Selected);

    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // A trip's recordings stand indented under the trip's own row.
    const int indent_px = index.data(kIndentRole).toInt();
    if (indent_px > 0)
        cell.rect.adjust(indent_px, 0, 0, 0);

    painter->save();
    if (marked && index.column() > 0) {
        QLinearGradient shade(option.rect.topLeft(), option.rect.bottomLeft());
        shade.setColorAt(0, kSelectionTop);
        shade.setColorAt(1, kSelectionBottom);
        painter->fillRect(option.rect, shade);
        cell.palette.setColor(QPalette::Text, kSelectionText);
        cell.backgroundBrush = Qt::NoBrush;
    } else if (index.column() == 0) {
        painter->fillRect(option.rect, fixed_colour_);
        cell.backgroundBrush = Qt::NoBrush;
    }
    QStyledItemDelegate::paint(painter, cell, index);

    const QPixmap picture = index.data(kPictureRole).value<QPixmap>();
    if (!picture.isNull())
        painter->drawPixmap(option.rect.topLeft() + kPictureOffset, picture);
    if (index.column() >= 1) {
        painter->setPen(QPen(kBorder, 1));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}

QString FileListDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    // Before the base class turns a line feed into a line separator that would still break the line.
    if (value.typeId() == QMetaType::QString)
        return QStyledItemDelegate::displayText(DisplayName::singleLine(value.toString()), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

} // namespace trevano
