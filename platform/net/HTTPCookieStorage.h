// HTTPCookieStorage: the process's one shared cookie jar.
//
// The request engine puts the cookies of every reply in here and asks it
// for the cookies of each request's URL; the cached image loader shares it.
// One cookie per name, domain and path: a newer one replaces the older, and
// an expired one removes it. All operations are thread-safe. The data
// manager saves the jar as a list of property dictionaries and restores it at
// launch (propertyList / restoreFromPropertyList).
#pragma once

#include "platform/net/HTTPCookie.h"

#include <mutex>
#include <vector>

namespace zd {

class URL;

class HTTPCookieStorage {
public:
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
    void setLocked(const HTTPCookie& cookie, Date now);
    void dropExpiredLocked(Date now) const;

    mutable std::mutex mutex_;
    mutable std::vector<HTTPCookie> cookies_;
};

} // namespace zd
