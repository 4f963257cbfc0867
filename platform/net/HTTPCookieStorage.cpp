#include "platform/net/HTTPCookieStorage.h"

#include "platform/foundation/Clock.h"
#include "platform/net/URL.h"

#include <algorithm>

namespace zd {

HTTPCookieStorage& HTTPCookieStorage::shared() {
    static HTTPCookieStorage* storage = new HTTPCookieStorage; // never destroyed: used until the process ends
    return *storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
    std::lock_guard lock(mutex_);
    dropExpiredLocked(Clock::now());
    return cookies_;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) const {
    std::vector<HTTPCookie> out;
    {
        std::lock_guard lock(mutex_);
        dropExpiredLocked(Clock::now());
        for (const HTTPCookie& cookie : cookies_)
            if (cookie.matchesURL(url)) out.push_back(cookie);
    }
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

void HTTPCookieStorage::setLocked(const HTTPCookie& cookie, Date now) {
    auto it = std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookie& c) { return c.isSameSlot(cookie); });
    if (cookie.isExpired(now)) {
        if (it != cookies_.end()) cookies_.erase(it);
        return;
    }
    if (it == cookies_.end()) {
        cookies_.push_back(cookie);
        return;
    }
    // A replacement keeps the age of the cookie it replaces, so the order
    // in which cookies are sent stays stable.
    Date created = it->created();
    *it = cookie;
    it->setCreated(created);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const HTTPCookie& c) { return c.isSameSlot(cookie); });
}

void HTTPCookieStorage::removeAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

Value HTTPCookieStorage::propertyList() const {
    Array list;
    for (const HTTPCookie& cookie : cookies()) list.push_back(cookie.properties());
    return list;
}

void HTTPCookieStorage::restoreFromPropertyList(const Value& list) {
    std::lock_guard lock(mutex_);
    Date now = Clock::now();
    for (const Value& properties : list.array())
        if (auto cookie = HTTPCookie::fromProperties(properties)) setLocked(*cookie, now);
}

void HTTPCookieStorage::dropExpiredLocked(Date now) const {
    std::erase_if(cookies_, [&](const HTTPCookie& c) { return c.isExpired(now); });
}

} // namespace zd
