/*
 * Delivers notifications by name and sender to registered callbacks. addObserver and observe both
 * fill a Registration and hand it to add; post copies the matching ones under mutex_ and calls
 * them after letting the lock go, so a callback may itself subscribe, unsubscribe or post. Since
 * that copy can outlive a removal, a registration carries a removed flag that post checks just
 * before the call. Registrations whose observer has died are swept out by add, removeObserver and
 * post.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace zd {

namespace {

// True when both weak links name the same object, even after it has gone.
bool sameObject(const Weak<Object>& a, const Weak<Object>& b) { return !a.owner_before(b) && !b.owner_before(a); }

} // namespace

struct NotificationCenter::Registration {
    std::uint64_t id = 0;
    std::string name;
    Callback callback;
    // Observers tied to an object live only as long as it; tokens have none.
    bool hasObserver = false;
    Weak<Object> observer;
    // Compared but never followed, so it still names the observer when the weak link no longer
    // yields it, as in the observer's own destructor.
    const Object* observerAddress = nullptr;
    // Tells "any sender" from a sender that has since gone; the weak link alone yields nothing in
    // both cases.
    bool hasSender = false;
    Weak<Object> sender;
    // Set on removal, so a post already under way skips it.
    std::atomic<bool> removed = false;

    bool observerGone() const { return hasObserver && observer.expired(); }
};

// Taking the id leaves 0 behind, so the destructor of the moved-from token unsubscribes nothing.
ObservationToken::ObservationToken(ObservationToken&& other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

ObservationToken& ObservationToken::operator=(ObservationToken&& other) noexcept {
    // Without this test a self-move would unsubscribe and lose the observation.
    if (this != &other) {
        reset();
        center_ = std::move(other.center_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ObservationToken::reset() {
    if (id_ == 0) return;
    if (Ref<NotificationCenter> center = center_.lock()) center->removeToken(id_);
    id_ = 0;
    center_.reset();
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may unsubscribe while the process exits.
    static Ref<NotificationCenter>* center = new Ref<NotificationCenter>(make<NotificationCenter>());
    return **center;
}

std::uint64_t NotificationCenter::add(std::shared_ptr<Registration> registration) {
    std::vector<std::shared_ptr<Registration>> gone; // released after unlocking
    // Locals are destroyed in reverse order, so the lock opens before gone is released. A callback
    // may own a token whose destructor locks this same mutex, which is not recursive.
    std::lock_guard lock(mutex_);
    pruneLocked(gone);
    // Ids start at 1, which leaves 0 to mean an empty token.
    registration->id = nextId_++;
    registrations_.push_back(registration);
    return registration->id;
}

void NotificationCenter::pruneLocked(std::vector<std::shared_ptr<Registration>>& gone) {
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
        if (!r->observerGone()) return false;
        gone.push_back(r);
        return true;
    });
}

void NotificationCenter::addObserver(const Ref<Object>& observer, std::string name, Callback callback,
                                     const Ref<Object>& object) {
    if (!observer || !callback) return;
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->callback = std::move(callback);
    registration->hasObserver = true;
    registration->observer = observer;
    registration->observerAddress = observer.get();
    registration->hasSender = object != nullptr;
    registration->sender = object;
    add(std::move(registration));
}

ObservationToken NotificationCenter::observe(std::string name, Callback callback, const Ref<Object>& object) {
    if (!callback) return {};
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->callback = std::move(callback);
    registration->hasSender = object != nullptr;
    registration->sender = object;
    std::uint64_t id = add(std::move(registration));
    return ObservationToken(weakSelf<NotificationCenter>(), id);
}

void NotificationCenter::removeObserver(const Object* observer, std::string_view name, const Object* object) {
    if (!observer) return;
    std::vector<std::shared_ptr<Registration>> removed; // callbacks released after unlocking
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
        // Registrations made by observe have no observer and cannot match; they go through their
        // token. An empty name or a null object leaves that condition out.
        bool match = r->hasObserver && r->observerAddress == observer && (name.empty() || r->name == name) &&
                     (!object || (r->hasSender && r->sender.lock().get() == object));
        if (match || r->observerGone()) {
            r->removed = true;
            removed.push_back(r);
            return true;
        }
        return false;
    });
}

void NotificationCenter::removeToken(std::uint64_t id) {
    std::shared_ptr<Registration> removed;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) { return r->id == id; });
    if (it == registrations_.end()) return;
    removed = *it;
    removed->removed = true;
    registrations_.erase(it);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Registration>> matching, gone;
    {
        std::lock_guard lock(mutex_);
        Weak<Object> sender = notification.object;
        pruneLocked(gone);
        for (const auto& r : registrations_) {
            if (!r->name.empty() && r->name != notification.name) continue;
            // Comparing owners rather than addresses keeps a new object made at a dead sender's
            // address from matching. A post without a sender reaches only registrations for any
            // sender.
            if (r->hasSender && !(notification.object && sameObject(r->sender, sender))) continue;
            matching.push_back(r);
        }
    }
    for (const auto& r : matching) {
        if (r->removed) continue;
        // Keeps the observer alive while it handles the notification.
        Ref<Object> observer;
        if (r->hasObserver && !(observer = r->observer.lock())) continue;
        r->callback(notification);
    }
}

void NotificationCenter::post(std::string name, Ref<Object> object, Value userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

// Skips dead registrations without removing them, so the count is right between sweeps.
size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(registrations_.begin(), registrations_.end(), [](const auto& r) { return !r->observerGone(); }));
}

} // namespace zd
