#include "gui/app/TAboutBox.h"

#include "gui/common/SkinLibrary.h"
#include "ui_TAboutBox.h"

namespace trevano {

TAboutBox::TAboutBox(const SkinLibrary& skin, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TAboutBox>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->ProgramIcon->setPixmap(skin.image(QStringLiteral("about_logo")));
    connect(ui_->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

} // namespace trevano
