// HTTPCookieStorage: the process's one shared cookie jar.
//
// The request engine puts the cookies of every reply in here and asks it
// for the cookies of each request's URL; the cached image loader shares it.
// One cookie per name, domain and path: a newer one replaces the older, and
// an expired one removes it. The jar is bounded as browsers bound theirs:
// at most MaxCookiesPerDomain per domain and MaxCookies in all, the oldest
// going first. All operations are thread-safe. The data
// manager saves the jar as a list of property dictionaries and restores it at
// launch (propertyList / restoreFromPropertyList).
#pragma once

#include "platform/net/HTTPCookie.h"

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zd {

class URL;

class HTTPCookieStorage {
public:
    static constexpr size_t MaxCookiesPerDomain = 50;
    static constexpr size_t MaxCookies = 3000;

    static HTTPCookieStorage& shared();

    HTTPCookieStorage() = default;
    HTTPCookieStorage(const HTTPCookieStorage&) = delete;
    HTTPCookieStorage& operator=(const HTTPCookieStorage&) = delete;

    // Every cookie that has not expired, in the order they were first set.
    std::vector<HTTPCookie> cookies() const;
    // The cookies a request to url sends: longer paths first, then older ones.
    std::vector<HTTPCookie> cookiesForURL(const URL& url) const;

    void setCookie(const HTTPCookie& cookie);
    void setCookies(const std::vector<HTTPCookie>& cookies);
    // Removes the cookie of the same name, domain and path, if present.
    void deleteCookie(const HTTPCookie& cookie);
    void removeAllCookies();

    // The cookies as an array of property dictionaries, and back.
    Value propertyList() const;
    void restoreFromPropertyList(const Value& list);

private:
    using Cookies = std::list<HTTPCookie>;

    static std::string slotKey(const HTTPCookie& cookie);
    void setLocked(const HTTPCookie& cookie, Date now);
    void eraseLocked(Cookies::iterator cookie) const;
    void dropExpiredLocked(Date now) const;

    mutable std::mutex mutex_;
    // Oldest first; the index finds a cookie's slot without a walk, the
    // counts keep each domain within its share.
    mutable Cookies cookies_;
    mutable std::unordered_map<std::string, Cookies::iterator> slots_;
    mutable std::unordered_map<std::string, size_t> perDomain_;
};

} // namespace zd
