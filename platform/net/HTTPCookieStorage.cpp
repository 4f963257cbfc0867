/*
 * Keeps the cookies in one list and picks out those a request carries. Additions and replacements
 * go through setLocked and single removals through eraseLocked, so the list, the slot index and
 * the per-domain counts change together. Methods ending in Locked need the caller to hold the
 * mutex already. Expired cookies are dropped when the jar is read, so even the const readers
 * change the containers.
 */
#include "platform/net/HTTPCookieStorage.h"

#include "platform/foundation/Clock.h"
#include "platform/net/URL.h"
#include "platform/net/detail/CookieHost.h"

#include <algorithm>

namespace zd {

HTTPCookieStorage& HTTPCookieStorage::shared() {
    static HTTPCookieStorage* storage = new HTTPCookieStorage; // never destroyed: used until the process ends
    return *storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(Clock::now());
    return {cookies_.begin(), cookies_.end()};
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) const {
    std::vector<HTTPCookie> out;
    const detail::CookieHost host = detail::CookieHost::ofURLHost(url.host());
    {
        std::lock_guard lock(mutex_);
        dropExpiredLocked(Clock::now());
        for (const HTTPCookie& cookie : cookies_)
            if (cookie.matchesURL(url, host)) out.push_back(cookie);
    }
    // Sorts copies, so the lock is no longer needed. A cookie for "/docs" (5 characters) goes
    // before one for "/" (1); equal lengths and dates keep the jar's order.
    std::stable_sort(out.begin(), out.end(), [](const HTTPCookie& a, const HTTPCookie& b) {
        if (a.path().size() != b.path().size()) return a.path().size() > b.path().size();
        return a.created() < b.created();
    });
    return out;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    setLocked(cookie, Clock::now());
}

void HTTPCookieStorage::setCookies(const std::vector<HTTPCookie>& cookies) {
    std::lock_guard lock(mutex_);
    Date now = Clock::now();
    for (const HTTPCookie& cookie : cookies) setLocked(cookie, now);
}

// The byte after the domain carries the host-only flag, so a host-only and a domain cookie that
// otherwise agree hold separate slots.
std::string HTTPCookieStorage::slotKey(const HTTPCookie& cookie) {
    std::string key;
    key.reserve(cookie.name().size() + cookie.domain().size() + cookie.path().size() + 3);
    key.append(cookie.name()).push_back('\0');
    key.append(cookie.domain()).push_back(cookie.isHostOnly() ? '\1' : '\0');
    key.append(cookie.path());
    return key;
}

void HTTPCookieStorage::setLocked(const HTTPCookie& cookie, Date now) {
    auto slot = slots_.find(slotKey(cookie));
    if (cookie.isExpired(now)) {
        if (slot != slots_.end()) eraseLocked(slot->second);
        return;
    }
    if (slot != slots_.end()) {
        // A replacement keeps the age of the cookie it replaces, so the order
        // in which cookies are sent stays stable.
        Date created = slot->second->created();
        *slot->second = cookie;
        slot->second->setCreated(created);
        return;
    }
    // With 50 cookies already held for the domain, its first one in the list goes. That also frees
    // a place in the jar, so the total limit below then evicts nothing more.
    if (perDomain_[cookie.domain()] >= MaxCookiesPerDomain) {
        auto oldest = std::find_if(cookies_.begin(), cookies_.end(),
                                   [&](const HTTPCookie& c) { return c.domain() == cookie.domain(); });
        if (oldest != cookies_.end()) eraseLocked(oldest);
    }
    if (cookies_.size() >= MaxCookies) eraseLocked(cookies_.begin());
    cookies_.push_back(cookie);
    slots_.emplace(slotKey(cookie), std::prev(cookies_.end()));
    ++perDomain_[cookie.domain()];
}

void HTTPCookieStorage::eraseLocked(Cookies::iterator cookie) const {
    // The key and the count are looked up through the cookie itself, so its list node must be
    // erased last.
    slots_.erase(slotKey(*cookie));
    auto count = perDomain_.find(cookie->domain());
    if (count != perDomain_.end() && --count->second == 0) perDomain_.erase(count);
    cookies_.erase(cookie);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    if (auto slot = slots_.find(slotKey(cookie)); slot != slots_.end()) eraseLocked(slot->second);
}

void HTTPCookieStorage::removeAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
    slots_.clear();
    perDomain_.clear();
}

Value HTTPCookieStorage::propertyList() const {
    Array list;
    // cookies() locks the mutex itself and returns copies; holding the lock here would lock a
    // std::mutex twice.
    for (const HTTPCookie& cookie : cookies()) list.push_back(cookie.properties());
    return list;
}

void HTTPCookieStorage::restoreFromPropertyList(const Value& list) {
    std::lock_guard lock(mutex_);
    Date now = Clock::now();
    // Restored cookies join those already in the jar, under the same limits, and incomplete
    // entries are skipped.
    for (const Value& properties : list.array())
        if (auto cookie = HTTPCookie::fromProperties(properties)) setLocked(*cookie, now);
}

void HTTPCookieStorage::dropExpiredLocked(Date now) const {
    for (auto it = cookies_.begin(); it != cookies_.end();) {
        // Erasing a list node invalidates its own iterator, so the next one is taken first.
        auto next = std::next(it);
        if (it->isExpired(now)) eraseLocked(it);
        it = next;
    }
}

} // namespace zd
