// The social network's stand-in, under "/social/" on the demo forum's port,
// so that the program's sharing runs end to end without an outside service.
//
//   /social/dialog/oauth   the sign-in page: "Allow" goes to the request's
//       "redirect_uri" with "#access_token=<new token>&expires_in=3600",
//       "Deny" with "#error=access_denied&error_reason=user_denied".
//   /social/dialog/feed    the share page, showing the post's fields; "Share"
//       records the post (path "dialog/feed") and its page goes on to the
//       redirect with "?post_id=N", "Cancel" to "snconnect://cancel".
//   /social/method/NAME    the REST API: "auth.expireSession" forgets the
//       token and answers "true"; another name answers an error. A POST's
//       multipart parts are named in "(parts)" ("file:" before a file's
//       name; a part without a name attribute as "(unnamed) <its type>").
//   /social/login          the login host's page: sets the cookie "sn_login".
// Every request is recorded with the add-on's requests ("(site)" "social",
// "(path)" the path after "/social/", the token "(removed)" as every token
// is, and "(signed in)" "yes" when it carried a token this stand-in issued
// and has not forgotten). Only redirects to "snconnect:" addresses are
// followed; any other "redirect_uri" is refused.
#pragma once

#include "tools/demo-forum/detail/Addon.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace httplib {
class Server;
}

namespace zd::demo {

class SocialStandIn {
public:
    using Recorder = std::function<void(const Form& fields)>;

    void install(httplib::Server& server, Recorder record);

private:
    std::string issueToken();
    bool isIssued(const std::string& token) const;
    void forget(const std::string& token);

    mutable std::mutex mutex_;
    std::set<std::string> tokens_;
    int posts_ = 0;
};

} // namespace zd::demo
