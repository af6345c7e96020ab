#pragma once

namespace trevano {

// What the application must settle before it is created, because it holds web views
// (the map and the Road Track page). Programs and tests that show those call it first.
class WebViewSetup {
public:
    static void beforeApplication();
};

} // namespace trevano
