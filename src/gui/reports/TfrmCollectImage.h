#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmCollectImage;
}

namespace trevano {

// The Image Capture window: the list of pictures collected for the Event Report.
class TfrmCollectImage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCollectImage(QWidget* parent = nullptr);
    ~TfrmCollectImage() override;

private:
    std::unique_ptr<Ui::TfrmCollectImage> ui_;
};

} // namespace trevano
