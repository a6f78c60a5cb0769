#pragma once

#include <functional>
#include <map>
#include <memory>

// Whether a landing screen covers the application: each screen holds a token from cover() while it
// is up, and the application counts as covered while any token lives. Observers hear of each
// change between covered and uncovered (not of every token). Process-wide; main thread only.
class PennantLandingCover {
public:
    static PennantLandingCover& shared();

    // Covered until the last copy of the returned token is released.
    std::shared_ptr<void> cover();
    bool isCovered() const { return m_tokens > 0; }

    int addObserver(std::function<void(bool covered)> observer);
    void removeObserver(int id);

    PennantLandingCover(const PennantLandingCover&) = delete;
    PennantLandingCover& operator=(const PennantLandingCover&) = delete;

private:
    PennantLandingCover() = default;
    void release();
    void notify(bool covered);

    int m_tokens = 0;
    int m_nextObserver = 1;
    std::map<int, std::function<void(bool)>> m_observers;
};
