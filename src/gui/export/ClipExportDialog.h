#pragma once

#include "gui/export/ClipRequestBuilder.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ClipExportDialog;
}

class QRadioButton;

namespace trevano {

class UserDialogs;

// Asks how a clip is written: the views' layout, fast or exact, the overlay, blurring,
// sound, and where. Fast copies the streams, so the choices that change the pictures
// (overlay, blurring, side by side, picture in picture) are off while it is chosen.
class ClipExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClipExportDialog(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~ClipExportDialog() override;

    Ui::ClipExportDialog& ui() { return *ui_; }

    // The range shown and the proposed place; view_count decides whether views can share
    // a picture.
    void setUp(ClipRequestBuilder::Range range, int view_count, const QString& folder, const QString& name);
    // The user's choices, output_path being the folder and the name (".mp4" added when the
    // name has no suffix).
    ClipChoices choices() const;

    // The Browse button: the folder through the dialog seam.
    void browseFolder();

private:
    void updateEnabled();

    std::unique_ptr<Ui::ClipExportDialog> ui_;
    UserDialogs& dialogs_;
    int view_count_ = 1;
    QRadioButton* layout_before_fast_ = nullptr;
};

} // namespace trevano
