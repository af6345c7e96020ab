#pragma once

#include "core/reports/ReportNumberText.h"
#include "gui/reports/ReportSourceProvider.h"
#include "render/reports/ReportPanelMemos.h"

#include <QLocale>

namespace trevano {

// The read-only value fields both capture windows carry (edtGX … edtDate), filled from
// the information panel and read back for the report. Ui is the window's generated form.
class PanelFields {
public:
    template <typename Ui>
    static void fill(Ui& ui, const InformationPanelValues& values, const QLocale& locale) {
        const QChar separator = ReportNumberText::separatorFor(locale);
        ui.edtGX->setText(values.gx_text);
        ui.edtGY->setText(values.gy_text);
        ui.edtGZ->setText(values.gz_text);
        ui.edtLatitude->setText(ReportNumberText::shortest(values.latitude, separator));
        ui.edtLongitude->setText(ReportNumberText::shortest(values.longitude, separator));
        ui.edtSpeed->setText(QString::number(SensorUnits::speedInUnit(values.speed_mph, values.speed_unit)));
        ui.edtDate->setText(values.time_text);
    }

    template <typename Ui> static ReportPanelMemos memos(const Ui& ui) {
        return {ui.edtGX->text(),        ui.edtGY->text(),    ui.edtGZ->text(),  ui.edtLatitude->text(),
                ui.edtLongitude->text(), ui.edtSpeed->text(), ui.edtDate->text()};
    }
};

} // namespace trevano
