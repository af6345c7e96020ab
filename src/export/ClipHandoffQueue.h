#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace trevano {

// A small blocking queue between two stages of an export (a view's decoding and the
// composing, the composing and an output's encoding). It holds a few items only, so a
// fast stage waits for a slow one instead of filling the memory with pictures. close()
// releases both sides for good: a cancelled or failed export closes every queue.
template <typename T> class ClipHandoffQueue {
public:
    explicit ClipHandoffQueue(std::size_t capacity)
        : m_capacity(capacity == 0 ? 1 : capacity) {}

    // Blocks while full; false once the queue is closed (the item is dropped).
    bool push(T item) {
        {
            std::unique_lock lock(m_mutex);
            m_not_full.wait(lock, [&] { return m_closed || m_items.size() < m_capacity; });
            if (m_closed)
                return false;
            m_items.push_back(std::move(item));
        }
        m_not_empty.notify_one();
        return true;
    }

    // Blocks while empty; nothing once the queue is closed and drained, or finished and
    // drained (the producer's end).
    std::optional<T> pop() {
        std::unique_lock lock(m_mutex);
        m_not_empty.wait(lock, [&] { return m_closed || m_finished || !m_items.empty(); });
        if (m_closed || m_items.empty())
            return std::nullopt;
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        lock.unlock();
        m_not_full.notify_one();
        return item;
    }

    // The producer has no more: the consumer takes what is queued, then gets nothing.
    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_not_empty.notify_all();
    }

    // Stops both sides at once; what is queued is dropped.
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_items.clear();
        }
        m_not_full.notify_all();
        m_not_empty.notify_all();
    }

    // Whether close() was called: a producer that works long between pushes stops early.
    bool isClosed() const {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_not_full;
    std::condition_variable m_not_empty;
    std::deque<T> m_items;
    bool m_finished = false;
    bool m_closed = false;
};

} // namespace trevano
