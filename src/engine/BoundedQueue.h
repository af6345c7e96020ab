#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace trevano {

// A blocking queue of fixed capacity between two pipeline stages. close() releases
// every waiter for good; clear() drops what is queued (after a seek) and lets a
// blocked producer go on.
template <typename T>
class BoundedQueue {
public:
    // A producer that found the queue full waits until it has drained to refill_at,
    // so it works in bursts instead of waking for every item taken. on_push runs
    // when an item lands in an empty queue (a consumer may be waiting for it).
    explicit BoundedQueue(std::size_t capacity, std::function<void()> on_push = {}, std::size_t refill_at = 0)
        : capacity_(capacity)
        , refill_at_(refill_at == 0 ? capacity - 1 : refill_at)
        , on_push_(std::move(on_push))
    {
    }

    // Blocks while full; false once the queue is closed.
    bool push(T item)
    {
        bool was_empty = false;
        {
            std::unique_lock lock(mutex_);
            if (items_.size() >= capacity_) {
                producer_waiting_ = true;
                not_full_.wait(lock, [&] { return closed_ || items_.size() <= refill_at_; });
                producer_waiting_ = false;
            }
            if (closed_)
                return false;
            was_empty = items_.empty();
            items_.push_back(std::move(item));
        }
        not_empty_.notify_one();
        if (on_push_ && was_empty)
            on_push_();
        return true;
    }

    // Blocks while empty; nothing once the queue is closed.
    std::optional<T> pop()
    {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (closed_)
            return std::nullopt;
        return takeFront(lock);
    }

    // Calls inspect on the front items (up to count) without removing them.
    template <typename Inspect>
    void peek(std::size_t count, Inspect inspect) const
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count && i < items_.size(); ++i)
            inspect(items_[i]);
    }

    std::size_t capacity() const { return capacity_; }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    std::optional<T> tryPop()
    {
        std::unique_lock lock(mutex_);
        if (items_.empty())
            return std::nullopt;
        return takeFront(lock);
    }

    // Drops queued items matching drop. The renderer calls this on every pass, so
    // when nothing matches it neither allocates nor wakes the producer.
    template <typename Drop>
    void removeIf(Drop drop)
    {
        std::vector<T> dropped; // destroyed outside the lock
        {
            std::lock_guard lock(mutex_);
            const auto first = std::find_if(items_.begin(), items_.end(), drop);
            if (first == items_.end())
                return;
            auto kept_end = first;
            for (auto it = first; it != items_.end(); ++it) {
                if (drop(*it))
                    dropped.push_back(std::move(*it));
                else
                    *kept_end++ = std::move(*it);
            }
            items_.erase(kept_end, items_.end());
        }
        not_full_.notify_all();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        not_full_.notify_all();
        not_empty_.notify_all();
    }

private:
    // Takes the front item and releases the lock, waking a producer that waits to refill.
    std::optional<T> takeFront(std::unique_lock<std::mutex>& lock)
    {
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        const bool wake_producer = producer_waiting_ && items_.size() <= refill_at_;
        lock.unlock();
        if (wake_producer)
            not_full_.notify_one();
        return item;
    }

    const std::size_t capacity_;
    const std::size_t refill_at_;
    std::function<void()> on_push_;
    mutable std::mutex mutex_;
    std::condition_variable not_full_;
    std::condition_variable not_empty_;
    std::deque<T> items_;
    bool closed_ = false;
    bool producer_waiting_ = false;
};

} // namespace trevano
