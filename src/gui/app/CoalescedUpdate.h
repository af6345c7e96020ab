#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>

namespace trevano {

// Runs one display update on the UI thread for a burst of requests, with the latest
// requested value. request() may be called from any thread (the engine's per-frame
// callback, the UI itself); at most one update is queued at a time, so a fast
// producer never floods the event loop and the update never sees a value older
// than the one stored by the request that woke it.
class CoalescedUpdate : public QObject {
    Q_OBJECT
public:
    using Update = std::function<void(int32_t value)>;

    explicit CoalescedUpdate(Update update, QObject* parent = nullptr);

    // The update is set by whoever owns the display it refreshes (UI thread, before requests).
    void setUpdate(Update update) { update_ = std::move(update); }

    // False when already running (a repeated start); the caller tells the user.
    bool start();
    // After stop() no further update runs, also none already queued.
    void stop();
    bool isRunning() const { return running_.load(); }

    void request(int32_t value);

private:
    void runPending();

    Update update_;
    std::atomic<int32_t> latest_value_{0};
    std::atomic<bool> pending_{false};
    std::atomic<bool> running_{false};
};

} // namespace trevano
