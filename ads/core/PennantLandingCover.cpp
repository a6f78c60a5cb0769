#include "ads/core/PennantLandingCover.h"

#include <vector>

PennantLandingCover& PennantLandingCover::shared() {
    // Never destroyed: a token may be released while the process ends.
    static auto* instance = new PennantLandingCover;
    return *instance;
}

std::shared_ptr<void> PennantLandingCover::cover() {
    if (++m_tokens == 1) {
        notify(true);
    }
    return std::shared_ptr<void>(this,
                                 [](void* cover) { static_cast<PennantLandingCover*>(cover)->release(); });
}

void PennantLandingCover::release() {
    if (--m_tokens == 0) {
        notify(false);
    }
}

int PennantLandingCover::addObserver(std::function<void(bool covered)> observer) {
    const int id = m_nextObserver++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void PennantLandingCover::removeObserver(int id) {
    m_observers.erase(id);
}

void PennantLandingCover::notify(bool covered) {
    // An observer may add or remove observers, or take and drop tokens, while it is told; one removed
    // during the round is not told.
    std::vector<int> ids;
    ids.reserve(m_observers.size());
    for (const auto& entry : m_observers) {
        ids.push_back(entry.first);
    }
    for (int id : ids) {
        auto found = m_observers.find(id);
        if (found == m_observers.end()) {
            continue;
        }
        auto observer = found->second;
        observer(covered);
    }
}
