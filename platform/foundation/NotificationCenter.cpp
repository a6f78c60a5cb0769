/*
 * Keeps observers as shared entries in a vector used only on the thread that made the centre, and
 * refuses calls from any other thread. post() first drops entries whose owner has expired, then
 * walks a copy of the vector. Entries removed mid-post are skipped through their removed flag, and
 * entries added mid-post are absent from the copy. Ids come from a counter starting at 1, leaving
 * 0 to mean refusal.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Log.h"

#include <algorithm>

namespace core {

struct NotificationCenter::Observer {
    ObserverId id = 0;
    std::string name;
    Handler handler;
    // Held weakly, so the centre never extends the owner's life between posts.
    std::weak_ptr<const void> owner;
    bool owned = false;
    // Set when the entry leaves the vector, so a post already walking its copy skips it.
    bool removed = false;
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter() : m_thread(std::this_thread::get_id()) {}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, Handler handler) {
    return add({}, false, std::move(name), std::move(handler));
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const std::weak_ptr<const void>& owner,
                                                               std::string name, Handler handler) {
    return add(owner, true, std::move(name), std::move(handler));
}

NotificationCenter::ObserverId NotificationCenter::add(std::weak_ptr<const void> owner, bool owned,
                                                       std::string name, Handler handler) {
    if (!onOwnThread()) {
        Log::write("Notification observer for \"" + name + "\" refused: added off the main thread.");
        return 0;
    }
    if (!handler)
        return 0;
    auto observer = std::make_shared<Observer>();
    // Ids start at 1 and only grow, so 0 never names an observer and removeObserver(0) does
    // nothing.
    observer->id = m_nextId++;
    observer->name = std::move(name);
    observer->handler = std::move(handler);
    observer->owner = std::move(owner);
    observer->owned = owned;
    m_observers.push_back(observer);
    return observer->id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    if (id == 0 || !onOwnThread())
        return;
    std::erase_if(m_observers, [id](const std::shared_ptr<Observer>& observer) {
        if (observer->id != id)
            return false;
        observer->removed = true;
        return true;
    });
}

bool NotificationCenter::post(std::string_view name, Dictionary userInfo, const void* sender) {
    if (!onOwnThread()) {
        Log::write("Notification \"" + std::string(name) + "\" refused: posted off the main thread.");
        return false;
    }
    std::erase_if(m_observers, [](const std::shared_ptr<Observer>& observer) {
        // Observers without an owner stay until they are removed by id.
        if (!observer->owned || !observer->owner.expired())
            return false;
        observer->removed = true;
        return true;
    });
    const Notification notification{std::string(name), sender, std::move(userInfo)};
    // A copy: handlers may add and remove observers, and the entry keeps its handler alive while
    // it runs even if the handler removes itself.
    const auto observers = m_observers;
    for (const auto& observer : observers) {
        // An empty observer name matches every post.
        if (observer->removed || (!observer->name.empty() && observer->name != name))
            continue;
        std::shared_ptr<const void> protector;
        if (observer->owned) {
            // This lock can still fail if the owner went away during an earlier handler of this
            // same post.
            protector = observer->owner.lock();
            if (!protector)
                continue;
        }
        // The copy holds this entry while the handler runs, so a handler that removes itself stays
        // alive until it returns.
        observer->handler(notification);
    }
    return true;
}

} // namespace core
