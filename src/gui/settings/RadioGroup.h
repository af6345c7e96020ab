#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace trevano {

// A captioned group of radio buttons laid out in columns, chosen by index: -1 when no
// item is selected, which a plain exclusive button group cannot return to by itself.
class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged USER true)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int columns);
    int itemIndex() const { return index_; }
    void setItemIndex(int index);

    QRadioButton* button(int index) const;

    // Wide enough for the caption as well as the buttons.
    QSize minimumSizeHint() const override;

signals:
    // Every change of the selection, made by the user or by the program.
    void itemIndexChanged(int index);

private:
    void rebuild();
    void onButtonToggled(int id, bool checked);

    QStringList items_;
    int columns_ = 1;
    int index_ = -1;
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};

} // namespace trevano
