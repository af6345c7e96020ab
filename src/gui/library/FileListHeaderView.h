#pragma once

#include <QHeaderView>

namespace trevano {

// The file list's header: the check-all box in the section of column 0, and the
// clicks on the other sections passed on for sorting.
class FileListHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit FileListHeaderView(QWidget* parent = nullptr);

    bool isAllChecked() const { return all_checked_; }
    void setAllChecked(bool checked);
    void setFixedColour(const QColor& colour);

signals:
    // The user toggled the check-all box; the new state.
    void checkAllClicked(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool all_checked_ = false;
    QColor fixed_colour_;
};

} // namespace trevano
