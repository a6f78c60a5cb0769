/*
 * Tests a name-keyed observer registry. Handlers are registered for one name, or for every name
 * with "", and receive an id. On a matching post they are called in registration order with the
 * details and sender. Observers are removed by id or tied to an owner's lifetime through a
 * shared_ptr. Handlers may remove and add observers while a post is running. Only the thread that
 * created the center may post or add; other threads get false and id 0.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using core::Notification;
using core::NotificationCenter;

TEST(NotificationCenter, DeliversByNameInOrderWithTheDetailsAndSender) {
    NotificationCenter center;
    std::vector<std::string> log;
    int sender = 0;
    // The handler reads the optional "height" entry, using -1 when it is missing, and notes
    // whether the sender pointer arrived unchanged.
    center.addObserver("Shown", [&](const Notification& n) {
        const core::Value* height = n.userInfo.find("height");
        log.push_back("a " + n.name + " " + std::to_string(height ? int(height->number()) : -1) +
                      (n.sender == &sender ? " from sender" : ""));
    });
    center.addObserver("Hidden", [&](const Notification& n) { log.push_back("b " + n.name); });
    // An empty name matches every post, and here it runs after the named observers registered
    // before it.
    center.addObserver("", [&](const Notification& n) { log.push_back("any " + n.name); });

    EXPECT_TRUE(center.post("Shown", core::Dictionary{{"height", 216}}, &sender));
    EXPECT_TRUE(center.post("Hidden"));
    EXPECT_TRUE(center.post("Other"));
    // The wildcard observer also runs for "Other", a name no other observer registered for.
    EXPECT_EQ(log, (std::vector<std::string>{"a Shown 216 from sender", "any Shown", "b Hidden", "any Hidden",
                                             "any Other"}));
}

TEST(NotificationCenter, RemovedObserversAreNotCalledAndUnknownIdsAreIgnored) {
    NotificationCenter center;
    int calls = 0;
    auto id = center.addObserver("N", [&](const Notification&) { ++calls; });
    // A registered observer gets a nonzero id, and 0 signals refusal, as for the null handler on
    // the next line.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(center.addObserver("N", nullptr), 0u);
    // A second removal of the same id, removal of 0, and removal of an id never issued are all
    // ignored.
    center.removeObserver(id);
    center.removeObserver(id);
    center.removeObserver(0);
    center.removeObserver(12345);
    center.post("N");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, AnOwnedObserverEndsWithItsOwnerAndIsNotKeptAlive) {
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> weakOwner = owner;
    // The center holds the owner only weakly, so resetting the last shared_ptr frees it at once;
    // the next post then skips the handler and drops its entry.
    center.addObserver(owner, "N", [&](const Notification&) { ++calls; });
    center.post("N");
    owner.reset();
    EXPECT_TRUE(weakOwner.expired());
    center.post("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ChangesDuringAPostAreSafe) {
    NotificationCenter center;
    std::vector<std::string> log;
    NotificationCenter::ObserverId self = 0, later = 0;
    auto owner = std::make_shared<int>(1);
    // Removes itself, removes one not yet called, adds one, and drops the owner of another
    // (which stays alive until its handler has returned).
    self = center.addObserver("N", [&](const Notification&) {
        log.push_back("self");
        center.removeObserver(self);
        center.removeObserver(later);
        center.addObserver("N", [&](const Notification&) { log.push_back("added"); });
    });
    center.addObserver(owner, "N", [&, weakOwner = std::weak_ptr<int>(owner)](const Notification&) {
        owner.reset();
        log.push_back(weakOwner.expired() ? "owner gone" : "owner alive");
    });
    later = center.addObserver("N", [&](const Notification&) { log.push_back("later"); });
    center.post("N");
    // On the first post, the removal of "later" stops it before its turn, and the observer added
    // during the post is not called until the next post.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "owner alive"}));
    log.clear();
    center.post("N");
    EXPECT_EQ(log, (std::vector<std::string>{"added"}));
}

TEST(NotificationCenter, PostingOrAddingFromAnotherThreadIsRefused) {
    NotificationCenter center;
    int calls = 0;
    center.addObserver("N", [&](const Notification&) { ++calls; });
    bool posted = true;
    NotificationCenter::ObserverId added = 1;
    std::thread([&] {
        posted = center.post("N");
        added = center.addObserver("N", [](const Notification&) {});
    }).join();
    EXPECT_FALSE(posted);
    EXPECT_EQ(added, 0u);
    EXPECT_EQ(calls, 0);
    // The count of 1 shows the add refused on the other thread left nothing registered.
    EXPECT_EQ(center.observerCount(), 1u);
}

} // namespace
