#include "gui/settings/SettingsWindow.h"

#include "ui_SettingsWindow.h"

#include "core/settings/SetupInfoFile.h"
#include "core/settings/SetupRules.h"
#include "core/settings/TimeZoneList.h"
#include "gui/common/UserDialogs.h"

#include <QAbstractSpinBox>
#include <QPalette>

namespace trevano {

namespace {

constexpr int kUserTimeYes = 0;
constexpr int kUserTimeNo = 1;
constexpr int kOn = 0; // "on" is the first entry of both on/off groups
constexpr int kOff = 1;

// Colours of the dark theme that the style sheet of the form does not reach: arrows of
// spin boxes and lists, the calendar pop-up, disabled text. The text of labels and radio
// buttons comes from here too, not from the style sheet: a palette stops at the window,
// while a style-sheet colour would also reach the messages and file dialogs shown over
// it and put light text on their light background.
QPalette darkPalette(QPalette palette) {
    const QColor window(0x1d, 0x21, 0x27);
    const QColor text(0xdf, 0xe3, 0xe8);
    const QColor disabled_text(0x5f, 0x68, 0x74);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x17, 0x1b, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x23, 0x28, 0x30));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2c, 0x33, 0x3d));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x3f, 0x8f, 0xd8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x2c, 0x33, 0x3d));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x7c, 0x85, 0x91));
    palette.setColor(QPalette::Light, QColor(0x43, 0x4c, 0x58));
    palette.setColor(QPalette::Midlight, QColor(0x36, 0x3d, 0x47));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x30, 0x38));
    palette.setColor(QPalette::Dark, QColor(0x14, 0x17, 0x1b));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, disabled_text);
    return palette;
}

} // namespace

SettingsWindow::SettingsWindow(UserDialogs& dialogs, DecimalCommaMode decimal_mode, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::SettingsWindow>())
    , dialogs_(dialogs)
    , decimal_mode_(decimal_mode)
    , clock_([] { return QDateTime::currentDateTime(); })
    , dlgSaveConfig_(ConfigFileDialog::Kind::Save, QStringLiteral("Save Configuration File"), QString()) {
    ui_->setupUi(this);
    setPalette(darkPalette(palette()));
    for (auto* box : findChildren<QAbstractSpinBox*>())
        box->setPalette(palette());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Only the dates the record can hold: it keeps the year less 2000 in an unsigned field,
    // so an earlier year would be written as 65535.
    ui_->dtpikUserDate->setDateRange(QDate(setup::kFirstUserYear, 1, 1), QDate(setup::kLastUserYear, 12, 31));

    connect(ui_->tabConfig, &QTabWidget::currentChanged, this, [this](int index) {
        if (!page_set_by_program_)
            tabConfigChange(index);
    });
    connect(ui_->btnSetDefault, &QPushButton::clicked, this, &SettingsWindow::btnSetDefaultClick);
    connect(ui_->btnApply, &QPushButton::clicked, this, &SettingsWindow::btnApplyClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &SettingsWindow::btnCancelClick);
    connect(ui_->rgUserTimeActive, &RadioGroup::itemIndexChanged, this,
            &SettingsWindow::rgUserTimeActiveClick);
    connect(ui_->sedtRecordTimeMin, &QSpinBox::valueChanged, this, &SettingsWindow::sedtRecordTimeMinChange);
    // The hidden zone box shares the minutes handler; nothing changes it.
    connect(ui_->sedtTimeZone, &QSpinBox::valueChanged, this, &SettingsWindow::sedtRecordTimeMinChange);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::loadRecord(const SetupInfo& info) {
    record_ = info;
    FormShow();
}

SettingsWindow::Page SettingsWindow::activePage() const {
    return ui_->tabConfig->currentIndex() == int(Page::Expert) ? Page::Expert : Page::Express;
}

void SettingsWindow::FormShow() {
    showResolutionAndQuality();

    // Stored values above 8 have no entry and leave the list without a selection.
    const QString brightness_text = QString::number(setup::brightnessLevel(record_.brightness));
    ui_->cmbBrightness->setCurrentIndex(ui_->cmbBrightness->findText(brightness_text));

    ui_->sedtEventBefore->setValue(record_.event_before);
    ui_->sedtEventAfter->setValue(record_.event_after);

    ui_->sedtGX->setValue(setup::sensitivityCodeToValue(record_.gsensor_x));
    ui_->sedtGY->setValue(setup::sensitivityCodeToValue(record_.gsensor_y));
    ui_->sedtGZ->setValue(setup::sensitivityCodeToValue(record_.gsensor_z));

    const auto preset =
        setup::detectSensitivityPreset(record_.gsensor_x, record_.gsensor_y, record_.gsensor_z);
    ui_->rgGSensor->setItemIndex(int(preset));
    setActivePageByProgram(preset == setup::SensitivityPreset::UserSet ? Page::Expert : Page::Express);

    showRecordTime();

    switch (record_.user_time_active) {
    case 0:
        ui_->rgUserTimeActive->setItemIndex(kUserTimeNo);
        rgUserTimeActiveClick();
        break;
    case 1:
        ui_->rgUserTimeActive->setItemIndex(kUserTimeYes);
        rgUserTimeActiveClick();
        break;
    default:
        message(QStringLiteral("Value Error"));
        break;
    }

    const QDateTime now = clock_();
    ui_->dtpikUserDate->setDate(setup::storedUserDate(record_).value_or(now.date()));
    ui_->dtpikUserTime->setTime(setup::storedUserTime(record_).value_or(now.time()));

    ui_->rgBuzzerOnOff->setItemIndex(record_.buzzer_on == 0 ? kOff : kOn);
    ui_->rgAFonoff->setItemIndex(record_.mic_on == 1 ? kOn : kOff);

    ui_->cboTZ->setCurrentIndex(record_.time_zone < TimeZoneList::kCount ? int(record_.time_zone) : -1);
}

void SettingsWindow::showResolutionAndQuality() {
    const auto quality = setup::qualityFromCode(record_.video_quality);
    const auto resolution = setup::resolutionEntryFor(record_.video_width, record_.video_height);
    if (!resolution) {
        message(QStringLiteral("Unknown Resolution"));
    } else if (*resolution == setup::ResolutionEntry::Vga) {
        ui_->cmbResolution->setCurrentIndex(int(setup::ResolutionEntry::Vga));
        ui_->rgQuality->setItemIndex(int(quality.value_or(setup::VideoQuality::Best)));
    } else {
        ui_->cmbResolution->setCurrentIndex(int(setup::ResolutionEntry::Qvga));
        // The small frame only has a quick preset for the best quality code.
        if (record_.video_quality == setup::qualityCode(setup::VideoQuality::Best))
            ui_->rgQuality->setItemIndex(int(setup::VideoQuality::Compact));
    }

    if (quality)
        ui_->cmbQuality->setCurrentIndex(int(*quality));
    else
        message(QStringLiteral("Unknown Quality"));
}

void SettingsWindow::showRecordTime() {
    const auto stored = setup::splitRecordTime(record_.record_time);
    // Both boxes clamp: a stored 200 s shows 2 min (from 3) and then 0 s.
    ui_->sedtRecordTimeMin->setValue(stored.minutes);
    ui_->sedtRecordTimeSec->setValue(stored.seconds);
    const auto range = setup::secondsRangeFor(ui_->sedtRecordTimeMin->value());
    if (!range)
        return;
    ui_->sedtRecordTimeSec->setRange(range->minimum, range->maximum);
    ui_->sedtRecordTimeSec->setEnabled(range->enabled);
    if (!range->enabled)
        ui_->sedtRecordTimeSec->setValue(0);
}

void SettingsWindow::setActivePageByProgram(Page page) {
    page_set_by_program_ = true;
    ui_->tabConfig->setCurrentIndex(int(page));
    page_set_by_program_ = false;
}

void SettingsWindow::tabConfigChange(int index) {
    if (index == int(Page::Expert)) {
        const int quality = ui_->rgQuality->itemIndex();
        if (quality >= 0 && quality < setup::kQualityCount) {
            ui_->cmbResolution->setCurrentIndex(int(setup::ResolutionEntry::Vga));
            ui_->cmbQuality->setCurrentIndex(quality);
        }
        const int preset = ui_->rgGSensor->itemIndex();
        if (preset >= int(setup::SensitivityPreset::Low) && preset <= int(setup::SensitivityPreset::High)) {
            const double value_g = setup::sensitivityCodeToValue(
                setup::presetSensitivityCode(static_cast<setup::SensitivityPreset>(preset)));
            ui_->sedtGX->setValue(value_g);
            ui_->sedtGY->setValue(value_g);
            ui_->sedtGZ->setValue(value_g);
        }
        return;
    }
    if (ui_->cmbQuality->currentIndex() >= 0)
        ui_->rgQuality->setItemIndex(ui_->cmbQuality->currentIndex());
    ui_->rgGSensor->setItemIndex(int(setup::presetFromValues(ui_->sedtGX->value(), ui_->sedtGY->value(),
                                                             ui_->sedtGZ->value(), decimal_mode_)));
}

void SettingsWindow::btnSetDefaultClick() {
    dialogs_.showMessage(this, MessageKind::Information, QStringLiteral("Set Default Values"));
    if (activePage() == Page::Expert) {
        ui_->cmbResolution->setCurrentIndex(int(setup::ResolutionEntry::Vga));
        ui_->cmbQuality->setCurrentIndex(int(setup::VideoQuality::Best));
        ui_->cmbBrightness->setCurrentIndex(ui_->cmbBrightness->findText(QStringLiteral("0")));
        const double normal_g =
            setup::sensitivityCodeToValue(setup::presetSensitivityCode(setup::SensitivityPreset::Normal));
        ui_->sedtGX->setValue(normal_g);
        ui_->sedtGY->setValue(normal_g);
        ui_->sedtGZ->setValue(normal_g);
        ui_->sedtEventBefore->setValue(setup::kMaxEventSeconds);
        ui_->sedtEventAfter->setValue(setup::kMaxEventSeconds);
        ui_->sedtRecordTimeMin->setValue(1); // the minutes handler opens the seconds to 0–50
        ui_->sedtRecordTimeSec->setValue(0);
    } else {
        ui_->rgQuality->setItemIndex(int(setup::VideoQuality::Best));
        ui_->rgGSensor->setItemIndex(int(setup::SensitivityPreset::Normal));
    }
    ui_->rgUserTimeActive->setItemIndex(kUserTimeNo);
    rgUserTimeActiveClick();
    ui_->rgBuzzerOnOff->setItemIndex(kOn);
    ui_->rgAFonoff->setItemIndex(kOn);
}

void SettingsWindow::btnApplyClick() {
    if (activePage() == Page::Expert && ui_->cmbBrightness->currentIndex() < 0) {
        dialogs_.showMessage(
            this, MessageKind::Warning,
            QStringLiteral("Please choose a brightness on the \"Expert Setting\" page before "
                           "saving. Nothing was saved."));
        ui_->cmbBrightness->setFocus();
        return;
    }
    const QString path = dlgSaveConfig_.run(dialogs_, this);
    if (path.isEmpty()) {
        reject();
        return;
    }
    SetupInfo info = record_;
    encodeActivePage(info);
    const auto saved = SetupInfoFile::save(path, info);
    if (!saved.saved) {
        dialogs_.showMessage(this, MessageKind::Error, saved.error);
        return;
    }
    record_ = info;
    accept();
}

void SettingsWindow::btnCancelClick() {
    reject();
}

void SettingsWindow::rgUserTimeActiveClick() {
    const bool enabled = ui_->rgUserTimeActive->itemIndex() != kUserTimeNo;
    ui_->dtpikUserDate->setEnabled(enabled);
    ui_->dtpikUserTime->setEnabled(enabled);
}

void SettingsWindow::sedtRecordTimeMinChange() {
    const auto range = setup::secondsRangeFor(ui_->sedtRecordTimeMin->value());
    if (!range) {
        message(QStringLiteral("Value Error"));
        return;
    }
    ui_->sedtRecordTimeSec->setEnabled(range->enabled);
    ui_->sedtRecordTimeSec->setRange(range->minimum, range->maximum);
    ui_->sedtRecordTimeSec->setValue(range->minimum);
}

void SettingsWindow::encodeActivePage(SetupInfo& info) {
    setup::storeSaveMarkers(info);
    if (activePage() == Page::Express)
        encodeExpress(info);
    else
        encodeExpert(info);
    encodeCommon(info);
}

void SettingsWindow::encodeExpress(SetupInfo& info) {
    const int quality = ui_->rgQuality->itemIndex();
    if (quality >= 0 && quality < setup::kQualityCount)
        setup::storeQualityPreset(info, static_cast<setup::VideoQuality>(quality));

    const int preset = ui_->rgGSensor->itemIndex();
    if (preset >= int(setup::SensitivityPreset::Low) && preset <= int(setup::SensitivityPreset::High)) {
        const auto code = setup::presetSensitivityCode(static_cast<setup::SensitivityPreset>(preset));
        info.gsensor_x = info.gsensor_y = info.gsensor_z = code;
    } else {
        // User Set (or nothing chosen) takes the values of the Expert page.
        info.gsensor_x = setup::sensitivityValueToCode(ui_->sedtGX->value(), decimal_mode_);
        info.gsensor_y = setup::sensitivityValueToCode(ui_->sedtGY->value(), decimal_mode_);
        info.gsensor_z = setup::sensitivityValueToCode(ui_->sedtGZ->value(), decimal_mode_);
    }
}

void SettingsWindow::encodeExpert(SetupInfo& info) {
    if (ui_->cmbResolution->currentIndex() >= 0) {
        info.video_width = setup::kSavedWidth;
        info.video_height = setup::kSavedHeight;
    } else {
        message(QStringLiteral("Unknown Resolution"));
    }
    const int quality = ui_->cmbQuality->currentIndex();
    if (quality >= 0 && quality < setup::kQualityCount)
        info.video_quality = setup::qualityCode(static_cast<setup::VideoQuality>(quality));
    else
        message(QStringLiteral("Unknown Quality"));
    info.frame_rate = setup::kExpertFrameRate;
    info.brightness = setup::brightnessCode(ui_->cmbBrightness->currentText().toInt());
    info.gsensor_x = setup::sensitivityValueToCode(ui_->sedtGX->value(), decimal_mode_);
    info.gsensor_y = setup::sensitivityValueToCode(ui_->sedtGY->value(), decimal_mode_);
    info.gsensor_z = setup::sensitivityValueToCode(ui_->sedtGZ->value(), decimal_mode_);
    info.record_time =
        setup::joinRecordTime({ui_->sedtRecordTimeMin->value(), ui_->sedtRecordTimeSec->value()});
    info.event_before = static_cast<std::uint16_t>(ui_->sedtEventBefore->value());
    info.event_after = static_cast<std::uint16_t>(ui_->sedtEventAfter->value());
}

void SettingsWindow::encodeCommon(SetupInfo& info) {
    info.buzzer_on = ui_->rgBuzzerOnOff->itemIndex() == kOn ? 1 : 0;
    info.mic_on = ui_->rgAFonoff->itemIndex() == kOn ? 1 : 0;
    info.user_time_active = ui_->rgUserTimeActive->itemIndex() == kUserTimeYes ? 1 : 0;
    setup::storeUserDateTime(info, ui_->dtpikUserDate->date(), ui_->dtpikUserTime->time());
    const int zone = ui_->cboTZ->currentIndex();
    info.time_zone = zone >= 0 ? static_cast<std::uint16_t>(zone) : setup::kNoTimeZone;
}

void SettingsWindow::message(const QString& text) {
    dialogs_.showMessage(this, MessageKind::Plain, text);
}

} // namespace trevano
