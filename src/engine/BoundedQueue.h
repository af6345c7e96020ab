#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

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
        std::optional<T> item;
        bool wake_producer = false;
        {
            std::unique_lock lock(mutex_);
            not_empty_.wait(lock, [&] { return closed_ || !items_.empty(); });
            if (closed_)
                return std::nullopt;
            item.emplace(std::move(items_.front()));
            items_.pop_front();
            wake_producer = producer_waiting_ && items_.size() <= refill_at_;
        }
        if (wake_producer)
            not_full_.notify_one();
        return item;
    }

    // Calls inspect on the front items (up to count) without removing them.
    template <typename Inspect>
    void peek(std::size_t count, Inspect inspect) const
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count && i < items_.size(); ++i)
            inspect(items_[i]);
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    std::optional<T> tryPop()
    {
        std::optional<T> item;
        bool wake_producer = false;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty())
                return std::nullopt;
            item.emplace(std::move(items_.front()));
            items_.pop_front();
            wake_producer = producer_waiting_ && items_.size() <= refill_at_;
        }
        if (wake_producer)
            not_full_.notify_one();
        return item;
    }

    // Drops queued items matching drop (all when drop is empty).
    template <typename Drop>
    void removeIf(Drop drop)
    {
        std::deque<T> dropped; // destroyed outside the lock
        {
            std::lock_guard lock(mutex_);
            std::deque<T> kept;
            for (auto& item : items_) {
                if (drop(item))
                    dropped.push_back(std::move(item));
                else
                    kept.push_back(std::move(item));
            }
            items_.swap(kept);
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
