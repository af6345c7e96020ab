#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAccPrint;
}

namespace trevano {

// The Event Report window: collected pictures with the G-sensor chart and a map snapshot.
class TfrmAccPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAccPrint(QWidget* parent = nullptr);
    ~TfrmAccPrint() override;

private:
    std::unique_ptr<Ui::TfrmAccPrint> ui_;
};

} // namespace trevano
