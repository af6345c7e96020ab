#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmSetting;
}

namespace trevano {

// The Settings window: edits the recorder's configuration file.
class TfrmSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetting(QWidget* parent = nullptr);
    ~TfrmSetting() override;

private:
    std::unique_ptr<Ui::TfrmSetting> ui_;
};

} // namespace trevano
