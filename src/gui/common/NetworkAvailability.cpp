#include "gui/common/NetworkAvailability.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace trevano {

bool NetworkAvailability::isConnectionAlive() {
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        const auto* information = QNetworkInformation::instance();
        if (information && information->reachability() != QNetworkInformation::Reachability::Unknown)
            return information->reachability() != QNetworkInformation::Reachability::Disconnected;
    }
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const auto& interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack) && !interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace trevano
