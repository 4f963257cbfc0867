// One person's session with a demo forum's add-on over HTTP, on the root
// site or a directory site: form posts with the session cookie kept, JSON
// replies (null when the forum sent none or no JSON).
#pragma once

#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace zd::test {

class AddonSession {
public:
    AddonSession(int port, std::string site = "") : client_("127.0.0.1", port), site_(std::move(site)) {}

    nlohmann::json send(const httplib::Params& fields) {
        httplib::Headers headers;
        if (!cookie_.empty()) headers.emplace("Cookie", cookie_);
        std::string path = (site_.empty() ? "" : "/sites/" + site_) + "/zendrel/request.php";
        auto response = client_.Post(path.c_str(), headers, fields);
        if (!response) return nullptr;
        if (auto set = response->get_header_value("Set-Cookie"); !set.empty()) cookie_ = set.substr(0, set.find(';'));
        return nlohmann::json::parse(response->body, nullptr, false);
    }

    // Signs in with the members' password of a forum started without one.
    nlohmann::json login(const std::string& member = demo_seed::MemberName) {
        return send({{"cmd", "login"}, {"username", member}, {"password", DemoForum::Options().memberPassword}});
    }

private:
    httplib::Client client_;
    std::string site_;
    std::string cookie_;
};

} // namespace zd::test
