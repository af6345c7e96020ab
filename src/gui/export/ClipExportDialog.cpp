/*
 * Asks how and where a clip is written. The constructor sets the defaults (exact, side by side,
 * sound) and ties every mode button and both text fields to updateEnabled. updateEnabled enables
 * what the mode and the view count allow, and it enables OK only when the folder and the name pass
 * its checks. Choosing Fast remembers the layout and shows "each view"; choosing Exact again
 * brings that layout back. setUp fills the range, view count, folder and name, and choices reads
 * everything back, forcing each view and dropping overlay and blurring for Fast.
 */
#include "gui/export/ClipExportDialog.h"

#include "gui/common/UserDialogs.h"
#include "ui_ClipExportDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

namespace trevano {

ClipExportDialog::ClipExportDialog(UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ClipExportDialog>())
    , dialogs_(dialogs) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->rbtSideBySide->setChecked(true);
    ui_->rbtExact->setChecked(true);
    ui_->chkSound->setChecked(true);
    connect(ui_->btnsDialog, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->btnsDialog, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui_->btnBrowse, &QPushButton::clicked, this, &ClipExportDialog::browseFolder);
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(ui_->rbtFast), static_cast<QAbstractButton*>(ui_->rbtExact),
          static_cast<QAbstractButton*>(ui_->rbtEachView), static_cast<QAbstractButton*>(ui_->rbtSideBySide),
          static_cast<QAbstractButton*>(ui_->rbtPictureInPicture)})
        connect(button, &QAbstractButton::toggled, this, &ClipExportDialog::updateEnabled);
    // Fast shows "each view" chosen, as that is what it writes; exact brings back the
    // layout chosen before.
    connect(ui_->rbtFast, &QRadioButton::toggled, this, [this](bool fast) {
        if (fast) {
            // The layout that was checked is remembered, or "each view" when neither of the other
            // two was.
            layout_before_fast_ = ui_->rbtPictureInPicture->isChecked() ? ui_->rbtPictureInPicture
                                  : ui_->rbtSideBySide->isChecked()     ? ui_->rbtSideBySide
                                                                        : ui_->rbtEachView;
            ui_->rbtEachView->setChecked(true);
        } else if (layout_before_fast_ && view_count_ >= 2) {
            layout_before_fast_->setChecked(true);
        }
    });
    connect(ui_->edtFolder, &QLineEdit::textChanged, this, &ClipExportDialog::updateEnabled);
    connect(ui_->edtName, &QLineEdit::textChanged, this, &ClipExportDialog::updateEnabled);
    // The first call matches the controls to the defaults before setUp has run.
    updateEnabled();
}

ClipExportDialog::~ClipExportDialog() = default;

void ClipExportDialog::setUp(ClipRequestBuilder::Range range, int view_count, const QString& folder,
                             const QString& name) {
    view_count_ = view_count;
    // The length is that of the ends as shown (to the tenth of a second), so the three agree.
    const std::uint32_t from_shown_ms = range.from_ms / 100 * 100;
    const std::uint32_t to_shown_ms = range.to_ms / 100 * 100;
    // An end at or before the start gives a length of 0.
    const std::uint32_t length_ms = to_shown_ms > from_shown_ms ? to_shown_ms - from_shown_ms : 0;
    ui_->lblRange->setText(QStringLiteral("From %1 to %2 (%3 long)")
                               .arg(ClipRequestBuilder::timeText(range.from_ms),
                                    ClipRequestBuilder::timeText(range.to_ms),
                                    ClipRequestBuilder::timeText(length_ms)));
    // One view has nothing to share a picture with.
    if (view_count < 2)
        ui_->rbtEachView->setChecked(true);
    ui_->edtFolder->setText(QDir::toNativeSeparators(folder));
    ui_->edtName->setText(name);
    // This runs again because view_count_ changed, and the shared layouts depend on it.
    updateEnabled();
}

ClipChoices ClipExportDialog::choices() const {
    ClipChoices choices;
    choices.quality = ui_->rbtFast->isChecked() ? ClipQuality::Fast : ClipQuality::Exact;
    const bool exact = choices.quality == ClipQuality::Exact;
    // Fast always gives EachView, whatever the radio buttons show.
    choices.layout = !exact || ui_->rbtEachView->isChecked() ? ClipLayout::EachView
                     : ui_->rbtPictureInPicture->isChecked() ? ClipLayout::PictureInPicture
                                                             : ClipLayout::SideBySide;
    choices.overlay = exact && ui_->chkOverlay->isChecked() ? ClipOverlay::On : ClipOverlay::Off;
    // The blur choices are added as flags on top of the ClipChoices defaults.
    if (exact && ui_->chkBlurFaces->isChecked())
        choices.blur |= BlurFaces;
    if (exact && ui_->chkBlurPlates->isChecked())
        choices.blur |= BlurPlates;
    choices.sound = ui_->chkSound->isChecked() ? ClipSound::On : ClipSound::Off;
    QString name = ui_->edtName->text().trimmed();
    // A suffix is added only when there is none: "trip" becomes "trip.mp4", while "trip.mov" is
    // kept.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".mp4");
    const QString folder = QDir::fromNativeSeparators(ui_->edtFolder->text().trimmed());
    // output_path stays empty when either the folder or the name is missing.
    choices.output_path = name.isEmpty() || folder.isEmpty() ? QString() : QDir(folder).filePath(name);
    return choices;
}

void ClipExportDialog::browseFolder() {
    const QString folder = dialogs_.existingDirectory(this, QStringLiteral("Folder for the clip"),
                                                      QDir::fromNativeSeparators(ui_->edtFolder->text()));
    // An empty result, such as a cancelled chooser, leaves the folder as it was.
    if (!folder.isEmpty())
        ui_->edtFolder->setText(QDir::toNativeSeparators(folder));
}

void ClipExportDialog::updateEnabled() {
    const bool exact = ui_->rbtExact->isChecked();
    // Copying the streams leaves the pictures as the camera wrote them: one file per view,
    // nothing drawn on them, nothing blurred.
    const bool shared_picture = exact && view_count_ >= 2;
    ui_->rbtSideBySide->setEnabled(shared_picture);
    ui_->rbtPictureInPicture->setEnabled(shared_picture);
    ui_->chkOverlay->setEnabled(exact);
    ui_->chkBlurFaces->setEnabled(exact);
    ui_->chkBlurPlates->setEnabled(exact);
    ui_->lblBlurWarning->setEnabled(exact);

    QString problem;
    const QString name = ui_->edtName->text().trimmed();
    // Only the first problem found is shown, and OK stays disabled while there is one.
    if (ui_->edtFolder->text().trimmed().isEmpty())
        problem = QStringLiteral("Choose a folder for the clip.");
    else if (name.isEmpty())
        problem = QStringLiteral("Give the clip a name.");
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        problem = QStringLiteral("The name cannot hold a folder: choose the folder above.");
    ui_->lblProblem->setText(problem);
    ui_->lblProblem->setVisible(!problem.isEmpty());
    ui_->btnsDialog->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

} // namespace trevano
