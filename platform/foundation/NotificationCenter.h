// NotificationCenter: loose broadcasts by name ("setCounts", "refreshThread").
//
// An observer registers a callback for a name (empty: every name) and,
// optionally, one sender. Posting calls every matching callback at once, on
// the posting thread, in the order they were registered. Observers are held
// weakly: one that has gone away is dropped and never called. observe()
// returns a token that unsubscribes when destroyed, for code that has no
// object to tie the observation to.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

struct Notification {
    std::string name;
    Ref<Object> object; // the sender, or null
    Value userInfo;
};

class NotificationCenter;

// Unsubscribes its observation when destroyed or reset. Movable, not copyable.
class ObservationToken {
public:
    ObservationToken() = default;
    ObservationToken(ObservationToken&& other) noexcept;
    ObservationToken& operator=(ObservationToken&& other) noexcept;
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken() { reset(); }

    void reset();
    explicit operator bool() const { return id_ != 0; }

private:
    friend class NotificationCenter;
    ObservationToken(Weak<NotificationCenter> center, std::uint64_t id) : center_(std::move(center)), id_(id) {}
    Weak<NotificationCenter> center_;
    std::uint64_t id_ = 0;
};

class NotificationCenter : public Object {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Calls callback for notifications named name (empty: any) from object
    // (null: any sender) for as long as observer lives, or until removed.
    void addObserver(const Ref<Object>& observer, std::string name, Callback callback,
                     const Ref<Object>& object = nullptr);
    // Removes the observer's registrations, those for name only when given,
    // and those for object only when given.
    void removeObserver(const Object* observer, std::string_view name = {}, const Object* object = nullptr);

    [[nodiscard]] ObservationToken observe(std::string name, Callback callback, const Ref<Object>& object = nullptr);

    void post(const Notification& notification);
    void post(std::string name, Ref<Object> object = nullptr, Value userInfo = {});

    // Live registrations; for tests and diagnostics.
    size_t observerCount() const;

private:
    friend class ObservationToken;
    struct Registration;

    void removeToken(std::uint64_t id);
    std::uint64_t add(std::shared_ptr<Registration> registration);
    // Moves registrations whose observer is gone to `gone`, to be released
    // once the lock is dropped (their callbacks may own objects that
    // unsubscribe when destroyed).
    void pruneLocked(std::vector<std::shared_ptr<Registration>>& gone);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    std::uint64_t nextId_ = 1;
};

} // namespace zd
