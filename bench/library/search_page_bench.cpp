// The search page against a library, measured as the user waits for it: from the click
// on Search to the list painted with the first rows, for searches made with the page's
// own controls:
//   one vehicle, one day        the vehicle checked in the vehicle list, the day's dates
//   all vehicles, one week      the week's dates
//   the whole library           no condition
//
//   search_page_bench LIBRARY VEHICLE FIRST-DAY [RUNS]
//
// LIBRARY is a file or a server's address (postgresql://…); FIRST-DAY (yyyy-MM-dd) is the
// first day of the searches (they move over its first three days). bench_fleet_library
// --then runs it on the fleet it made:
//   build/bin/bench_fleet_library --searches-only yes --sqlite no --then
//       'build/bin/search_page_bench "$TREVANO_FLEET_LIBRARY" "bus 01" 2014-10-01'
// Run it under a display (xvfb-run -a), or with QT_QPA_PLATFORM=offscreen.

#include "gui/library/FileListGrid.h"
#include "gui/library/VehicleChoiceBox.h"
#include "ui_SearchPage.h"

#include "Percentile.h"
#include "SearchPageFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace trevano;

namespace {

QTextStream out(stdout);

struct Case {
    const char* name;
    std::function<void(Ui::SearchPage&, int run)> set_up;
};

// The search page and its controller, made as the tests make them.
struct SearchPageBench : test::SearchPageFixture {
    using SearchPageFixture::controller_;
    using SearchPageFixture::dialogs_;
    using SearchPageFixture::makeController;
    using SearchPageFixture::makeSearchPage;
    using SearchPageFixture::page_;
    using SearchPageFixture::settingFor;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QDate first_day = arguments.size() >= 3 ? QDate::fromString(arguments[2], Qt::ISODate) : QDate();
    if (arguments.size() < 3 || !first_day.isValid()) {
        QTextStream(stderr) << "usage: search_page_bench LIBRARY VEHICLE FIRST-DAY(yyyy-MM-dd) [RUNS]\n";
        return 2;
    }
    const QString library = arguments[0];
    const QString vehicle = arguments[1];
    const int runs = arguments.size() > 3 ? std::max(1, arguments[3].toInt()) : 10;

    QTemporaryDir settings_dir;
    SearchPageBench fixture;
    fixture.makeSearchPage(settings_dir.filePath(QStringLiteral("no-skin.rcc")));
    const LibrarySetting setting = SearchPageBench::settingFor(library, QString());
    fixture.makeController(setting.file_path, {});
    LibraryController& controller = *fixture.controller_;
    ScriptedUserDialogs& dialogs = *fixture.dialogs_;
    SearchPage& page = *fixture.page_;
    controller.setLibrarySetting(setting);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    Ui::SearchPage& ui = page.ui();

    const std::vector<Case> cases = {
        {"one vehicle, one day",
         [&](Ui::SearchPage& form, int run) {
             form.cmbSearchVehicle->setVehicles({vehicle});
             form.cmbSearchVehicle->setChecked(vehicle, true);
             form.chkTime->setChecked(true);
             const QDate day = first_day.addDays(run % 3);
             form.AdvSmoothDatePicker1->setDate(day);
             form.AdvSmoothDatePicker2->setDate(day);
         }},
        {"all vehicles, one week",
         [&](Ui::SearchPage& form, int run) {
             form.cmbSearchVehicle->setVehicles({});
             form.chkTime->setChecked(true);
             const QDate day = first_day.addDays(run % 3);
             form.AdvSmoothDatePicker1->setDate(day);
             form.AdvSmoothDatePicker2->setDate(day.addDays(6));
         }},
        {"the whole library",
         [&](Ui::SearchPage& form, int) {
             form.cmbSearchVehicle->setVehicles({});
             form.chkTime->setChecked(false);
         }},
    };

    out << "library: " << (setting.isServer() ? QStringLiteral("a server") : library) << ", " << runs
        << " runs each\n\n| search page | first rows painted p50 | p95 | max | rows "
           "|\n|---|---|---|---|---|\n";
    for (const Case& one : cases) {
        std::vector<double> times_ms;
        int rows = 0;
        for (int run = 0; run < runs; ++run) {
            one.set_up(ui, run);
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            ui.btnSearch->click();
            // The list as the user sees it: laid out and painted.
            ui.asgrdFileList->viewport()->repaint();
            times_ms.push_back(timer.nsecsElapsed() / 1e6);
            rows = controller.fileList().rowCount() - 1;
            if (!dialogs.messages.isEmpty()) {
                QTextStream(stderr) << "search_page_bench: " << dialogs.messageTexts().join(QLatin1Char(' '))
                                    << "\n";
                return 1;
            }
        }
        out << "| " << one.name << " | " << QString::number(bench::percentile(times_ms, 0.5), 'f', 0)
            << " ms | " << QString::number(bench::percentile(times_ms, 0.95), 'f', 0) << " ms | "
            << QString::number(bench::percentile(times_ms, 1.0), 'f', 0) << " ms | " << rows << " |\n";
        out.flush();
    }
    return 0;
}
