#include "app/ProgramWindows.h"

#include "app/MainWindowControllers.h"
#include "core/library/LibraryLocation.h"
#include "gui/common/UserDialogs.h"

#include <QCoreApplication>

namespace trevano {

ProgramWindows::ProgramWindows(MainWindowServices services)
    : dialogs_(services.dialogs)
    , map_tiles_(MapTileService::storedChoice(services.network_alive && services.network_alive()
                                                  ? TileNetworkMode::Online
                                                  : TileNetworkMode::Offline))
    , main_(std::move(services))
    , about_(main_.skin(), &main_)
    , setting_([this] {
        return std::make_unique<SettingsWindow>(dialogs_, main_.state().decimal_comma_mode, &main_);
    })
    , image_print_(&main_, dialogs_)
    , acc_print_(&main_, dialogs_)
    , chart_big_([this] { return std::make_unique<BigChartWindow>(&main_); })
    , collect_image_(&main_, dialogs_, acc_print_)
    , data_print_([this] {
        return std::make_unique<EcoReportWindow>(&main_, dialogs_, LibraryLocation::userDataFolder());
    })
    , trace_map_(dialogs_, LibraryLocation::userDataFolder(), map_tiles_.source(), &main_)
    , events_list_(&main_) {
    QObject::connect(&map_tiles_, &MapTileService::sourceChanged, &trace_map_,
                     &TraceMapWindow::setTileSource);
    QObject::connect(&main_, &MainWindow::aboutRequested, &about_, [this] { dialogs_.runModal(&about_); });
    controllers_ = std::make_unique<MainWindowControllers>(*this);
}

ProgramWindows::~ProgramWindows() {
    // Players and controllers go before the windows they drive.
    controllers_.reset();
}

QList<QWidget*> ProgramWindows::all() {
    return {&main_,      &about_,         &setting(),    &image_print_, &acc_print_,
            &chartBig(), &collect_image_, &dataPrint(), &trace_map_};
}

} // namespace trevano
