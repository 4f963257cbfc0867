// The makers' central service as the demo forum plays it: push accounts
// ("push", "getpush"), the forum directory ("get_forums", "search_forums"),
// the forum-opened ping ("p"), reports of unreadable replies
// ("report_unparsable") and the directory's icons.
//
// Replies use the add-on envelope ("success", "data", "message"). Push
// passwords are stored hashed; reports keep what the client sent, which
// the client has already stripped of passwords. The caller serialises calls.
#pragma once

#include "tools/demo-forum/detail/AddonService.h"
#include "tools/demo-forum/detail/Artwork.h"

#include <optional>

namespace zd::demo {

class CentralService {
public:
    // The root site's engine and version, which the directory lists for
    // this server's own forum.
    CentralService(Database& db, Site rootSite);

    HttpAnswer handle(const Form& form, const std::string& origin);

    // The PNG icon of a directory forum (forumID) or category; nullopt
    // when there is no such entry.
    std::optional<Bytes> forumIcon(std::int64_t forumID);
    std::optional<Bytes> categoryIcon(std::int64_t categoryID);

    // The engine and version a directory site reports; nullopt when no
    // forum is listed under that key.
    std::optional<Site> site(const std::string& key);

private:
    Database& db_;
    Site rootSite_;
};

} // namespace zd::demo
