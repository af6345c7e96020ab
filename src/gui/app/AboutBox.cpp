/*
 * Fills the About dialog from its form. It sets a fixed size, the skin's logo and the build's
 * version. It also writes the shortcut table as two newline-joined labels, one for the keys and
 * one for the actions. setLibraryPaths shows the database and trace paths, and can be called after
 * construction.
 */
#include "gui/app/AboutBox.h"

#include "TrevanoVersion.h"
#include "gui/common/SkinLibrary.h"
#include "ui_AboutBox.h"

#include <QDir>

namespace trevano {

const QList<AboutBox::Shortcut>& AboutBox::shortcuts() {
    // This list is the only source of the shortcuts shown, and they appear in this order. Each
    // entry adds one line to both columns, so keys and actions stay level.
    static const QList<Shortcut> kShortcuts{
        {"Space", "play / pause"},
        {"Left / Right", "back / forward 5 s"},
        {", / .", "frame back / forward (paused)"},
        {"Page Up / Page Down", "previous / next file"},
        {"[ / ]", "slower / faster (50-150 %)"},
        {"Ctrl+[ / Ctrl+]", "data 0.1 s earlier / later"},
        {"Ctrl+Shift+[ / ]", "data 1 s earlier / later"},
        {"Ctrl+T", "play the chosen row's trip"},
        {"N / Shift+N", "next / previous driving event"},
        {"I / O", "mark the clip's start / end"},
        {"Ctrl+E", "export the marked clip"},
        {"Ctrl+L", "named places"},
        {"F11 / Esc", "full screen / back"},
        {"F1", "this box"},
    };
    return kShortcuts;
}

AboutBox::AboutBox(const SkinLibrary& skin, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::AboutBox>()) {
    ui_->setupUi(this);
    // Fixed at the size the form gave, so the user cannot resize the box.
    setFixedSize(size());
    // Removes the title bar's help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->ProgramIcon->setPixmap(skin.image(QStringLiteral("about_logo")));
    // The version set once in the build, not the form's text.
    ui_->Version->setText(QLatin1String(kVersion));
    connect(ui_->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    QStringList keys, actions;
    for (const Shortcut& shortcut : shortcuts()) {
        keys << QLatin1String(shortcut.keys);
        actions << QLatin1String(shortcut.action);
    }
    // The two labels line up line by line. Text with a newline in it would put every following row
    // out of step.
    ui_->ShortcutKeys->setText(keys.join(QLatin1Char('\n')));
    ui_->ShortcutActions->setText(actions.join(QLatin1Char('\n')));
}

void AboutBox::setLibraryPaths(const QString& database_path, const QString& trace_path) {
    ui_->LibraryPath->setText(QDir::toNativeSeparators(database_path));
    ui_->TracePath->setText(QDir::toNativeSeparators(trace_path));
    // A long path is cut at the box's edge: the tool tip holds all of it.
    ui_->LibraryPath->setToolTip(ui_->LibraryPath->text());
    ui_->TracePath->setToolTip(ui_->TracePath->text());
}

// Defined here, where ui_AboutBox.h makes Ui::AboutBox a complete type, which the unique_ptr's
// deleter needs.
AboutBox::~AboutBox() = default;

} // namespace trevano
