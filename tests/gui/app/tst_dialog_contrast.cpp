#include "app/ProgramWindows.h"
#include "gui/common/QtUserDialogs.h"
#include "gui/library/SearchPage.h"
#include "gui/sensor/InfoPage.h"
#include "gui/settings/SettingsWindow.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

using namespace trevano;

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    QString what;
    double ratio = 0;
    QRgb text = 0;
    QRgb background = 0;
};

// The text of a control as painted in the dialog's picture: its background is the colour
// most of its pixels have, its text the pixel that stands out from it most (the core of a
// stroke, where anti-aliasing does not blend it with the background).
Measured measure(const QImage& picture, const QWidget& dialog, const QWidget& control, const QString& what) {
    const QRect area = QRect(control.mapTo(&dialog, QPoint(0, 0)), control.size())
                           .adjusted(2, 2, -2, -2)
                           .intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    Measured result{what};
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            result.background = it.key();
        }
    result.ratio = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (const double ratio = contrast(it.key(), result.background); ratio > result.ratio) {
            result.ratio = ratio;
            result.text = it.key();
        }
    return result;
}

// Every visible text of the dialog: its labels and the buttons that can be pressed (a
// greyed-out button is meant to recede).
QList<Measured> measureTexts(QWidget& dialog) {
    const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<Measured> all;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            all << measure(picture, dialog, *label, QStringLiteral("label \"%1\"").arg(label->text()));
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled() && !button->text().isEmpty())
            all << measure(picture, dialog, *button, QStringLiteral("button \"%1\"").arg(button->text()));
    return all;
}

enum class Shown { Information, Warning, Error, OpenFile, SaveFile };
enum class Owner { MainWindow, SearchPage, InfoPage, SettingWindow };

} // namespace

class TestDialogContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Qt's own dialogs, the ones a desktop without a platform dialog shows.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // The Setting window's spin boxes show their arrows as the program shows the window
    // (over the main window, whose look must not reach them): the up and down buttons hold
    // a glyph that stands out from the button.
    void settingSpinBoxesShowTheirArrows() {
        ScriptedUserDialogs scripted;
        ProgramWindows windows(MainWindowServices{scripted, test::skinBundlePath(), [] { return false; }});
        windows.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.main()));
        SettingsWindow& setting = windows.setting();
        setting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&setting));
        setting.findChild<QTabWidget*>(QStringLiteral("tabConfig"))->setCurrentIndex(1);
        QTest::qWait(50);
        if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
            setting.grab().save(QStringLiteral("%1/setting-expert-over-main.png").arg(folder));
        for (const char* name : {"sedtEventBefore", "sedtEventAfter", "sedtRecordTimeMin", "sedtGX"}) {
            auto* box = setting.findChild<QAbstractSpinBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            const QImage picture = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QStyleOptionSpinBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            option.buttonSymbols = box->buttonSymbols();
            for (const QStyle::SubControl part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
                const QRect button = box->style()
                                         ->subControlRect(QStyle::CC_SpinBox, &option, part, box)
                                         .intersected(picture.rect());
                QVERIFY2(!button.isEmpty(), qPrintable(box->objectName()));
                // The glyph: pixels far from the button's most common colour.
                QHash<QRgb, int> counts;
                for (int y = button.top(); y <= button.bottom(); ++y)
                    for (int x = button.left(); x <= button.right(); ++x)
                        ++counts[picture.pixel(x, y)];
                QRgb ground = 0;
                int most = 0;
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    if (it.value() > most) {
                        most = it.value();
                        ground = it.key();
                    }
                int glyph = 0;
                for (int y = button.top() + 1; y < button.bottom(); ++y)
                    for (int x = button.left() + 1; x < button.right(); ++x)
                        glyph += contrast(picture.pixel(x, y), ground) > 3 ? 1 : 0;
                QVERIFY2(glyph >= 3, qPrintable(QStringLiteral("%1 %2: no arrow")
                                                    .arg(box->objectName(),
                                                         part == QStyle::SC_SpinBoxUp ? "up" : "down")));
            }
        }
    }

    // Messages and file dialogs shown over the dark windows must keep readable text: at
    // least the 4.5:1 contrast of WCAG AA between every label's or button's text and what
    // lies behind it, measured on the painted dialog.
    void dialogTextIsReadable_data() {
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<Owner>("owner");
        const struct {
            const char* name;
            Shown shown;
        } dialogs[] = {{"information", Shown::Information},
                       {"warning", Shown::Warning},
                       {"error", Shown::Error},
                       {"open file", Shown::OpenFile},
                       {"save file", Shown::SaveFile}};
        const struct {
            const char* name;
            Owner owner;
        } owners[] = {{"main window", Owner::MainWindow},
                      {"search page", Owner::SearchPage},
                      {"information page", Owner::InfoPage},
                      {"setting window", Owner::SettingWindow}};
        for (const auto& dialog : dialogs)
            for (const auto& owner : owners)
                QTest::addRow("%s over the %s", dialog.name, owner.name) << dialog.shown << owner.owner;
    }

    void dialogTextIsReadable() {
        QFETCH(Shown, shown);
        QFETCH(Owner, owner);
        ScriptedUserDialogs scripted;
        ProgramWindows windows(MainWindowServices{scripted, test::skinBundlePath(), [] { return false; }});
        windows.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.main()));
        QWidget* parent = nullptr;
        switch (owner) {
        case Owner::MainWindow:
            parent = &windows.main();
            break;
        case Owner::SearchPage:
            parent = &windows.main().searchPage();
            break;
        case Owner::InfoPage:
            parent = &windows.main().infoPage();
            break;
        case Owner::SettingWindow:
            windows.setting().show();
            QVERIFY(QTest::qWaitForWindowExposed(&windows.setting()));
            parent = &windows.setting();
            break;
        }

        QList<Measured> measured;
        bool seen = false;
        // The dialog runs its own event loop: it is measured and closed from there.
        std::function<void()> look = [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == &windows.setting() || !dialog->isVisible()) {
                QTimer::singleShot(20, look);
                return;
            }
            seen = true;
            if (QTest::qWaitForWindowExposed(dialog)) {
                measured = measureTexts(*dialog);
                // For looking at the dialogs: TREVANO_SCREENSHOT_DIR=folder.
                if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
                    dialog->grab().save(QStringLiteral("%1/dialog-%2.png")
                                            .arg(folder, QString::fromLatin1(QTest::currentDataTag())
                                                             .replace(QLatin1Char(' '), QLatin1Char('-'))));
            }
            dialog->reject();
        };
        QTimer::singleShot(0, look);

        QtUserDialogs dialogs;
        const QString text = QStringLiteral("There is no file for making database");
        switch (shown) {
        case Shown::Information:
            dialogs.showMessage(parent, MessageKind::Information, text);
            break;
        case Shown::Warning:
            dialogs.showMessage(parent, MessageKind::Warning, text);
            break;
        case Shown::Error:
            dialogs.showMessage(parent, MessageKind::Error, text);
            break;
        case Shown::OpenFile:
            dialogs.openFileName(parent, QStringLiteral("Open"), QDir::tempPath(),
                                 QStringLiteral("AVI (*.avi)"), nullptr);
            break;
        case Shown::SaveFile:
            dialogs.saveFileName(parent, QStringLiteral("Save Image"), QDir::tempPath(),
                                 QStringLiteral("JPEG (*.jpg)"), nullptr);
            break;
        }

        QVERIFY(seen);
        QVERIFY(!measured.isEmpty());
        for (const Measured& m : measured)
            QVERIFY2(m.ratio >= 4.5,
                     qPrintable(QStringLiteral("%1: text %2 on %3, contrast %4:1")
                                    .arg(m.what, QColor(m.text).name(), QColor(m.background).name())
                                    .arg(m.ratio, 0, 'f', 2)));
    }

    // The windows themselves keep their light text on dark backgrounds.
    void settingWindowKeepsLightTextOnDark() {
        ScriptedUserDialogs scripted;
        ProgramWindows windows(MainWindowServices{scripted, test::skinBundlePath(), [] { return false; }});
        SettingsWindow& setting = windows.setting();
        setting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&setting));
        // The labelled fields are on the Expert Setting page.
        setting.findChild<QTabWidget*>(QStringLiteral("tabConfig"))->setCurrentIndex(1);
        const QList<Measured> measured = measureTexts(setting);
        int labels = 0;
        for (const Measured& m : measured) {
            if (!m.what.startsWith(QLatin1String("label")))
                continue;
            ++labels;
            QVERIFY2(m.ratio >= 4.5 && luminance(m.text) > luminance(m.background),
                     qPrintable(QStringLiteral("%1: text %2 on %3")
                                    .arg(m.what, QColor(m.text).name(), QColor(m.background).name())));
        }
        QVERIFY(labels > 0);
    }
};

QTEST_MAIN(TestDialogContrast)
#include "tst_dialog_contrast.moc"
