// The forum add-on: answers "/zendrel/request.php" for one site.
//
// It reads the form's "cmd", finds the member from the session cookie,
// runs the command and wraps its Reply in the envelope ("success", "data"
// or "message" and "code", "v", "p", "ads", and for members "pm_notices"
// and "sub_notices"). Sessions live in the database, keyed by the digest
// of a random cookie, so they survive a restart of the server. The caller
// serialises calls (one database connection).
#pragma once

#include "tools/demo-forum/detail/Addon.h"

#include <string>
#include <vector>

namespace zd::demo {

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::string> setCookies;
};

class AddonService {
public:
    AddonService(Database& db, SiteConfig config);

    HttpAnswer handle(const Site& site, const Form& form, const std::string& cookieHeader, const std::string& origin,
                      const std::vector<UploadedFile>& files = {});

    // The site's web page at `path` (after the site's base path) with the
    // raw `query`, as the session in the cookies may see it; `form` holds
    // the fields of a form sent to it (detail/SitePages.h).
    HttpAnswer sitePage(const Site& site, const std::string& path, const std::string& query,
                        const std::string& cookieHeader, const std::string& origin, const Form& form = {});

    // Whether the cookies carry a member's live session.
    bool hasMember(const Site& site, const std::string& cookieHeader);

    // The session cookie's name for a site.
    static std::string cookieName(const Site& site);

private:
    Database& db_;
    SiteConfig config_;
    std::map<std::string, Command, std::less<>> commands_;
};

} // namespace zd::demo
