#pragma once

namespace trevano {

// Whether any network connection is alive: the system's reachability where Qt has a
// backend for it, otherwise any interface other than loopback that is up and running.
class NetworkAvailability {
public:
    static bool isConnectionAlive();
};

} // namespace trevano
