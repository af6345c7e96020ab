#include "gui/app/CoalescedUpdate.h"

#include <QMetaObject>

namespace trevano {

CoalescedUpdate::CoalescedUpdate(Update update, QObject* parent)
    : QObject(parent)
    , update_(std::move(update)) {}

bool CoalescedUpdate::start() {
    bool expected = false;
    return running_.compare_exchange_strong(expected, true);
}

void CoalescedUpdate::stop() {
    running_.store(false);
}

void CoalescedUpdate::request(int32_t value) {
    latest_value_.store(value);
    if (!running_.load())
        return;
    if (!pending_.exchange(true))
        QMetaObject::invokeMethod(this, &CoalescedUpdate::runPending, Qt::QueuedConnection);
}

void CoalescedUpdate::runPending() {
    // Cleared before reading the value: a request arriving during the update queues
    // one more run with its newer value.
    pending_.store(false);
    if (running_.load() && update_)
        update_(latest_value_.load());
}

} // namespace trevano
