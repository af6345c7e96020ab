#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/sensor/ReadoutText.h"
#include "gui/reports/ReportSourceProvider.h"
#include "render/reports/ReportPanelMemos.h"

#include <QLocale>

namespace trevano {

// The read-only value fields both capture windows carry (edtGX … edtDate), filled from
// the information panel and read back for the report. Ui is the window's generated form.
// Positions and speeds are written as the panel writes them (ReadoutText).
class PanelFields {
public:
    // Whether the speed field holds its unit ("39 mph") or the number alone, for a window
    // that names the unit beside the field.
    enum class SpeedField { WithUnit, NumberOnly };

    struct Texts {
        QString latitude;
        QString longitude;
        QString speed;
    };

    // The position and speed of the panel's values as the panel writes them; empty where
    // the panel has none (no fix yet, no speed shown).
    static Texts texts(const InformationPanelValues& values, const QLocale& locale, SpeedField speed_field) {
        Texts texts;
        const DecimalCommaMode mode = decimalCommaModeFor(locale);
        // Before the first fix the map position is 0, 0: no place, as the panel's empty fields say.
        if (values.latitude != 0 || values.longitude != 0) {
            texts.latitude = ReadoutText::latitudeText(values.latitude, mode);
            texts.longitude = ReadoutText::longitudeText(values.longitude, mode);
        }
        if (values.speed_knots)
            texts.speed = speed_field == SpeedField::WithUnit
                              ? ReadoutText::speedText(*values.speed_knots, values.speed_unit)
                              : ReadoutText::speedNumberText(*values.speed_knots, values.speed_unit);
        return texts;
    }

    template <typename Ui>
    static void fill(Ui& ui, const InformationPanelValues& values, const QLocale& locale,
                     SpeedField speed_field) {
        const Texts shown = texts(values, locale, speed_field);
        ui.edtGX->setText(values.gx_text);
        ui.edtGY->setText(values.gy_text);
        ui.edtGZ->setText(values.gz_text);
        ui.edtLatitude->setText(shown.latitude);
        ui.edtLongitude->setText(shown.longitude);
        ui.edtSpeed->setText(shown.speed);
        ui.edtDate->setText(values.time_text);
    }

    template <typename Ui> static ReportPanelMemos memos(const Ui& ui) {
        return {ui.edtGX->text(),        ui.edtGY->text(),    ui.edtGZ->text(),  ui.edtLatitude->text(),
                ui.edtLongitude->text(), ui.edtSpeed->text(), ui.edtDate->text()};
    }
};

} // namespace trevano
