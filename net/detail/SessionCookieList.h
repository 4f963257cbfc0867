// The cookies the replies of this session set, kept so that clearing the
// session removes exactly them from the shared store.
//
// One cookie per domain, path and name: a newer one replaces the older and
// goes to the end. Bounded as the shared store is (a share per domain and a
// total, the oldest going first) and indexed by that slot, so a reply that
// sets thousands of cookies costs a lookup for each, never a walk of the
// list. Not thread-safe: the engine holds its session-cookie lock.
#pragma once

#include "platform/net/HTTPCookie.h"

#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace zd::detail {

class SessionCookieList {
public:
    // Oldest first.
    std::vector<HTTPCookie> cookies() const { return {list_.begin(), list_.end()}; }
    size_t size() const { return list_.size(); }

    void add(const HTTPCookie& cookie);
    void clear();

private:
    using List = std::list<HTTPCookie>;

    static std::string slotKey(const HTTPCookie& cookie);
    void erase(List::iterator cookie);

    List list_;
    std::unordered_map<std::string, List::iterator> slots_;
    // Each domain's cookies, oldest first.
    std::unordered_map<std::string, std::deque<List::iterator>> byDomain_;
};

} // namespace zd::detail
