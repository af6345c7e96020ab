#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmDataPrint;
}

namespace trevano {

// The ECO Drive Report window: G-sensor violation statistics over the library.
class TfrmDataPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDataPrint(QWidget* parent = nullptr);
    ~TfrmDataPrint() override;

private:
    std::unique_ptr<Ui::TfrmDataPrint> ui_;
};

} // namespace trevano
