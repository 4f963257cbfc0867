// AdServer: the demo forum's stand-in for the ad script's server and the ad
// server, on the forum's own port.
//
//   /adk/adk-core-v40.js, /safa/adk-core-v40.js  the ad core script (a
//       fixed Last-Modified; 304 to a conditional request that has it).
//       Its ADK_buildAdURL answers "loadAdURL" with "<origin>/adk/ad?" and
//       the parameters "slot" (the ad unit id), "q" (a search query) and
//       every entry of the request's extras; extras "refuse" =
//       "invalidRequest", "unableToServe", "errors" or "nourl" answers that
//       refusal instead, and "silent" (no answer), "throw" (the function
//       throws) or "leave" (the page goes to the extra "to") answer nothing.
//   /adk/ad  the ad page, chosen by its query: "page" = "banner" (default),
//       "empty", "webad" (a full-screen page), "status" = 400 or 500 (that
//       answer), "redirect" = 1 (a 302 to the same page first); headers
//       from "refresh", "orientation", "timeout"; "tracking" = 0 leaves the
//       tracking header out, "clicks" = 1 adds click-tracking URLs.
//   /adk/track?n=, /adk/click?n=  tracking pings; /adk/store?n= a ping that
//       redirects to another scheme; /adk/landing  a landing page.
// Every request is counted by its path and "n" ("track:1", "script",
// "script:304", "ad", "landing"...), and each ad page request's query is
// kept, for the tests.
#pragma once

#include "platform/foundation/Value.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace zd::demo {

class AdServer {
public:
    void install(httplib::Server& server);

    std::map<std::string, int> hits() const;
    std::vector<Dictionary> adRequests() const;
    void clear();

private:
    void count(const std::string& name);

    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::vector<Dictionary> adRequests_;
};

} // namespace zd::demo
