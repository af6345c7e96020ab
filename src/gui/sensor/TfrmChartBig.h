#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmChartBig;
}

namespace trevano {

// The Big Chart window: the speed and G-sensor charts of the open recording, enlarged.
class TfrmChartBig : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChartBig(QWidget* parent = nullptr);
    ~TfrmChartBig() override;

private:
    std::unique_ptr<Ui::TfrmChartBig> ui_;
};

} // namespace trevano
