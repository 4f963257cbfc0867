/*
 * Checks which callbacks NotificationCenter runs, in what order and on which thread. Subscriptions
 * come in two kinds: addObserver ties a callback to the life of an observer object, while observe
 * ties it to the ObservationToken it returns. The tests post by name and sender, then compare a
 * log or a call count. Those that count observers build their own centre, so nothing registered
 * elsewhere can disturb the numbers; the thread test uses the shared default centre and relies on
 * its token to unsubscribe.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zd;

namespace {

class Listener : public Object {
public:
    std::vector<std::string> heard;
};

} // namespace

TEST(NotificationCenter, DeliversByNameAndSenderInOrderOfRegistration) {
    auto center = make<NotificationCenter>();
    auto listener = make<Listener>();
    auto sender = make<Object>();
    auto otherSender = make<Object>();
    center->addObserver(listener, "setCounts", [&](const Notification& n) {
        listener->heard.push_back("counts:" + n.userInfo["pm_notices"].stringValue());
    });
    // The last argument narrows this registration to posts from that one object.
    center->addObserver(listener, "refreshThread", [&](const Notification&) { listener->heard.push_back("thread from sender"); },
                        sender);
    center->addObserver(listener, "", [&](const Notification& n) { listener->heard.push_back("any:" + n.name); });

    center->post("setCounts", nullptr, Dictionary{{"pm_notices", 3}});
    center->post("refreshThread", otherSender);
    center->post("refreshThread", sender);
    // Three posts give five entries. The counts post reaches the first and third registrations,
    // the one from otherSender only the third, and the one from sender the second and then the
    // third.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"counts:3", "any:setCounts", "any:refreshThread",
                                                         "thread from sender", "any:refreshThread"}));

    listener->heard.clear();
    // Removing by name leaves the observer's other registrations in place; the call without a name
    // further down removes the rest.
    center->removeObserver(listener.get(), "setCounts");
    center->post("setCounts");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"any:setCounts"}));
    center->removeObserver(listener.get());
    center->post("setCounts");
    EXPECT_EQ(listener->heard.size(), 1u);
}

TEST(NotificationCenter, ObserversThatAreGoneAreDroppedAndNeverCalled) {
    auto center = make<NotificationCenter>();
    int calls = 0;
    auto listener = make<Listener>();
    center->addObserver(listener, "refreshPMs", [&calls](const Notification&) { ++calls; });
    center->post("refreshPMs");
    EXPECT_EQ(calls, 1);
    // The callback captures only the counter, so this drops the last reference and the listener
    // dies while still registered.
    listener.reset();
    center->post("refreshPMs");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST(NotificationCenter, RemovalDuringAPostTakesEffectAtOnce) {
    auto center = make<NotificationCenter>();
    auto first = make<Listener>();
    auto second = make<Listener>();
    int secondCalls = 0;
    // The first observer runs first because it registered first, so the second is removed while
    // the same post still has it ahead.
    center->addObserver(first, "refreshSubs", [&](const Notification&) { center->removeObserver(second.get()); });
    center->addObserver(second, "refreshSubs", [&](const Notification&) { ++secondCalls; });
    center->post("refreshSubs");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, TokenUnsubscribesAndDroppedCallbacksMayUnsubscribeOthers) {
    auto center = make<NotificationCenter>();
    int calls = 0;
    {
        ObservationToken token = center->observe("passwordReceived", [&](const Notification&) { ++calls; });
        center->post("passwordReceived");
        // The subscription moves with the token: the post after the move still counts, and the end
        // of the block ends it, leaving two calls.
        ObservationToken moved = std::move(token);
        center->post("passwordReceived");
    }
    center->post("passwordReceived");
    EXPECT_EQ(calls, 2);

    // An observer's callback owns a token; when the observer goes, releasing
    // its callback unsubscribes that token from inside the centre.
    auto owner = make<Listener>();
    auto token = std::make_shared<ObservationToken>(center->observe("x", [](const Notification&) {}));
    center->addObserver(owner, "x", [token](const Notification&) {});
    token.reset();
    owner.reset();
    center->post("x");
    // Zero covers both registrations, the owner's and the one its callback's token held.
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST(NotificationCenter, DeliversOnThePostingThread) {
    auto& center = NotificationCenter::defaultCenter();
    std::thread::id deliveredOn;
    ObservationToken token = center.observe("imageThumbnailClicked-7", [&](const Notification&) {
        deliveredOn = std::this_thread::get_id();
    });
    std::thread::id poster;
    // Joining before the comparison makes both plain thread ids safe to read here.
    std::thread([&] {
        poster = std::this_thread::get_id();
        center.post("imageThumbnailClicked-7");
    }).join();
    EXPECT_EQ(deliveredOn, poster);
}
