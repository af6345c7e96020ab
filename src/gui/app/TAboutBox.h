#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace trevano {

class SkinLibrary;

// Product name and version.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const SkinLibrary& skin, QWidget* parent = nullptr);
    ~TAboutBox() override;

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};

} // namespace trevano
