#include "net/detail/SessionCookieList.h"

#include "platform/net/HTTPCookieStorage.h"

#include <algorithm>
#include <iterator>

namespace zd::detail {

std::string SessionCookieList::slotKey(const HTTPCookie& cookie) {
    std::string key;
    key.reserve(cookie.domain().size() + cookie.path().size() + cookie.name().size() + 2);
    key.append(cookie.domain()).push_back('\0');
    key.append(cookie.path()).push_back('\0');
    key.append(cookie.name());
    return key;
}

void SessionCookieList::add(const HTTPCookie& cookie) {
    std::string key = slotKey(cookie);
    if (auto slot = slots_.find(key); slot != slots_.end()) erase(slot->second);
    if (auto domain = byDomain_.find(cookie.domain());
        domain != byDomain_.end() && domain->second.size() >= HTTPCookieStorage::MaxCookiesPerDomain)
        erase(domain->second.front());
    if (list_.size() >= HTTPCookieStorage::MaxCookies) erase(list_.begin());
    list_.push_back(cookie);
    auto added = std::prev(list_.end());
    slots_.emplace(std::move(key), added);
    byDomain_[cookie.domain()].push_back(added);
}

void SessionCookieList::erase(List::iterator cookie) {
    slots_.erase(slotKey(*cookie));
    if (auto domain = byDomain_.find(cookie->domain()); domain != byDomain_.end()) {
        std::erase(domain->second, cookie);
        if (domain->second.empty()) byDomain_.erase(domain);
    }
    list_.erase(cookie);
}

void SessionCookieList::clear() {
    list_.clear();
    slots_.clear();
    byDomain_.clear();
}

} // namespace zd::detail
