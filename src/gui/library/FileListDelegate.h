#pragma once

#include <QStyledItemDelegate>

namespace trevano {

// Draws the file list as the recorder's viewer always has: checked rows in the
// selection colour, a brown bottom border under every data cell, and the kind
// picture 30 pixels right of and 3 below the kind cell's corner. Names come from the
// card as they are: the cells keep them (playback opens what they hold) and the list
// shows them neutralised, so no control or direction character can disguise a name.
class FileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPictureRole = Qt::UserRole + 10;
    // Pixels the cell's text is moved right by (a trip's recordings under the trip's row).
    static constexpr int kIndentRole = Qt::UserRole + 11;

    using QStyledItemDelegate::QStyledItemDelegate;

    void setFixedColour(const QColor& colour) { fixed_colour_ = colour; }
    QColor fixedColour() const { return fixed_colour_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

private:
    QColor fixed_colour_{79, 93, 124};
};

} // namespace trevano
