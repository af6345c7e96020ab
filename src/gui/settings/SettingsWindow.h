#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/settings/SetupInfo.h"
#include "gui/settings/ConfigFileDialog.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class SettingsWindow;
}

namespace trevano {

class UserDialogs;

// The Settings window: edits one recorder configuration record on two pages,
// "Express Setting" (presets) and "Expert Setting" (single values), and writes it to a
// file the user picks on Apply. Created once and reused; every opening starts with
// loadRecord(), and controls that loading does not set keep their last state.
class SettingsWindow : public QDialog {
    Q_OBJECT

public:
    enum class Page { Express = 0, Expert = 1 };
    using Clock = std::function<QDateTime()>;

    SettingsWindow(UserDialogs& dialogs, DecimalCommaMode decimal_mode, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Takes a freshly loaded record and shows it (FormShow).
    void loadRecord(const SetupInfo& info);
    // The record as last loaded or saved.
    const SetupInfo& record() const { return record_; }

    Page activePage() const;
    // The clock whose date and time replace an invalid stored device time.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    const ConfigFileDialog& saveDialog() const { return dlgSaveConfig_; }

public slots:
    void FormShow();
    void tabConfigChange(int index);
    void btnSetDefaultClick();
    void btnApplyClick();
    void btnCancelClick();
    void rgUserTimeActiveClick();
    void sedtRecordTimeMinChange();

private:
    void showResolutionAndQuality();
    void showRecordTime();
    void setActivePageByProgram(Page page);
    // Sets the fields that the active page decides, from its controls.
    void encodeActivePage(SetupInfo& info);
    void encodeExpress(SetupInfo& info);
    void encodeExpert(SetupInfo& info);
    void encodeCommon(SetupInfo& info);
    void message(const QString& text);

    std::unique_ptr<Ui::SettingsWindow> ui_;
    UserDialogs& dialogs_;
    DecimalCommaMode decimal_mode_;
    Clock clock_;
    ConfigFileDialog dlgSaveConfig_;
    SetupInfo record_;
    bool page_set_by_program_ = false;
};

} // namespace trevano
