#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmImagePrint;
}

namespace trevano {

// The Screen Print window: the two captured views with time, position and speed.
class TfrmImagePrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImagePrint(QWidget* parent = nullptr);
    ~TfrmImagePrint() override;

private:
    std::unique_ptr<Ui::TfrmImagePrint> ui_;
};

} // namespace trevano
