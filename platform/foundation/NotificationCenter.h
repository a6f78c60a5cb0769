#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace core {

// One posted notification: its name, who posted it (may be null) and the details it carries.
struct Notification {
    std::string name;
    const void* sender = nullptr;
    Dictionary userInfo;
};

// Main-thread broadcast of named notifications (the keyboard showing and hiding, for one).
// Observers are called in the order they were added, synchronously from post(). An observer is
// removed with the id addObserver answered, or, when it names an owner, also as soon as that
// owner has gone away: the centre never keeps an owner alive between posts. Adding and removing
// observers from inside a handler is safe; observers removed during a post are not called by it
// afterwards, observers added during a post are first called by the next one.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = std::uint64_t;

    // The process's centre, made on first use, which must be on the main thread.
    static NotificationCenter& defaultCenter();

    // The centre belongs to the thread that makes it.
    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `handler` for every post of `name` (every post when the name is empty) until removed.
    // Answers 0 and adds nothing when called off the centre's thread or without a handler.
    ObserverId addObserver(std::string name, Handler handler);
    // The same, held for `owner`: the handler runs only while the owner lives, with the owner
    // kept alive during the call.
    ObserverId addObserver(const std::weak_ptr<const void>& owner, std::string name, Handler handler);
    void removeObserver(ObserverId id);

    // Delivers to the current observers of `name`. Posting from another thread is refused (the
    // handlers touch main-thread state): it answers false and nobody is called.
    bool post(std::string_view name, Dictionary userInfo = {}, const void* sender = nullptr);

    // Observers still registered (owners that went away are counted until the next post).
    std::size_t observerCount() const { return m_observers.size(); }

private:
    struct Observer;
    bool onOwnThread() const { return std::this_thread::get_id() == m_thread; }
    ObserverId add(std::weak_ptr<const void> owner, bool owned, std::string name, Handler handler);

    std::thread::id m_thread;
    ObserverId m_nextId = 1;
    std::vector<std::shared_ptr<Observer>> m_observers;
};

} // namespace core
