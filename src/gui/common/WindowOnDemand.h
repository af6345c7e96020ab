#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace trevano {

// A window made the first time it is needed rather than at start-up: get() makes it (with
// the maker given) and returns it ever after. What must be set on the window whenever it is
// made (the data it shows, the unit chosen meanwhile) is given to onMade() once, and runs
// at that moment, or at once when the window exists already.
template <class Window>
class WindowOnDemand {
public:
    using Maker = std::function<std::unique_ptr<Window>()>;
    using MadeHook = std::function<void(Window&)>;

    explicit WindowOnDemand(Maker make)
        : make_(std::move(make)) {}
    // A window made already, owned elsewhere (a test's window, a controller alone).
    explicit WindowOnDemand(Window& made)
        : window_(&made) {}
    WindowOnDemand(const WindowOnDemand&) = delete;
    WindowOnDemand& operator=(const WindowOnDemand&) = delete;

    Window& get() {
        if (!window_) {
            owned_ = make_();
            window_ = owned_.get();
            for (const MadeHook& hook : made_hooks_)
                hook(*window_);
        }
        return *window_;
    }
    // The window when it has been made, else null (nothing to update on it yet).
    Window* ifMade() const { return window_; }
    void onMade(MadeHook hook) {
        if (window_)
            hook(*window_);
        made_hooks_.push_back(std::move(hook));
    }

private:
    Maker make_;
    std::vector<MadeHook> made_hooks_;
    std::unique_ptr<Window> owned_; // what get() made
    Window* window_ = nullptr;
};

} // namespace trevano
