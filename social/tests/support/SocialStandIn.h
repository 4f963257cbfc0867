// The demo forum's social-network stand-in for the session's tests: the
// settings pointed at it as `make run` points them (the login host under
// another name for the same loopback port, so its cookies are told apart
// from the forum's), a token
// it issued, and the requests it recorded.
#pragma once

#include "net/NKHTTPRequest.h"
#include "platform/net/URL.h"
#include "social/SNSettings.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zd::test {

// As `make run` points them.
inline void pointSettingsAt(const DemoForum& forum) {
    SNSettings& settings = SNSettings::shared();
    settings.dialogBaseURL = settings.restBaseURL = settings.graphBaseURL = forum.socialBaseURL();
    settings.loginHostURL = forum.socialLoginHostURL();
}

inline std::string fetch(const std::string& address) {
    auto request = NKHTTPRequest::requestWithURL(*URL::parse(address));
    request->startSynchronous();
    return request->responseString().value_or("");
}

// A token the stand-in issued, read from its sign-in page's Allow link.
inline std::string issuedToken(const DemoForum& forum) {
    const std::string page =
        fetch(forum.baseURL() + "/social/dialog/oauth?client_id=4242&redirect_uri=snconnect%3A%2F%2Fsuccess");
    const std::string needle = "access_token=";
    size_t start = page.find(needle);
    if (start == std::string::npos) return {};
    start += needle.size();
    return page.substr(start, page.find('&', start) - start);
}

// What the stand-in recorded for the path ("dialog/feed"), oldest first.
inline std::vector<Value> socialRequests(const DemoForum& forum, const std::string& path) {
    std::vector<Value> found;
    for (const Value& fields : forum.requests())
        if (fields["(site)"].stringValue() == "social" && fields["(path)"].stringValue() == path) found.push_back(fields);
    return found;
}

} // namespace zd::test
