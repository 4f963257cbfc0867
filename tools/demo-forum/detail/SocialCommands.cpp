#include "tools/demo-forum/detail/SocialCommands.h"

#include "core/codecs/TextCodecs.h"
#include "tools/demo-forum/detail/Records.h"
#include "tools/demo-forum/detail/Secrets.h"

#include <httplib.h>

namespace zd::demo {

namespace {

constexpr const char* PageHead =
    "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=device-width\"><style>"
    "body{font-family:sans-serif;margin:10px;font-size:14px}"
    "a.button{display:inline-block;padding:6px 14px;margin:6px 6px 0 0;border-radius:3px;text-decoration:none;"
    "color:#fff;background:#5b74a8}a.quiet{background:#999}dt{font-weight:bold;color:#333}dd{margin:0 0 6px 0}"
    "</style><title>";

Form fieldsOf(const httplib::Request& request) {
    Form form;
    for (const auto& [key, value] : request.params) form.emplace(key, value);
    return form;
}

std::string field(const Form& form, const char* key) {
    auto it = form.find(key);
    return it == form.end() ? std::string() : it->second;
}

std::string html(const std::string& text) { return zd_stringByEscapingForHTML(text); }

// The stand-in sends people back only to the program's own addresses.
bool isProgramRedirect(const std::string& address) { return address.starts_with("snconnect:"); }

} // namespace

std::string SocialStandIn::issueToken() {
    std::string token = "sn-" + randomToken(12);
    std::lock_guard lock(mutex_);
    tokens_.insert(token);
    return token;
}

bool SocialStandIn::isIssued(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return tokens_.count(token) > 0;
}

void SocialStandIn::forget(const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_.erase(token);
}

void SocialStandIn::install(httplib::Server& server, Recorder record) {
    auto recorded = [this, record](const httplib::Request& request, const std::string& path) {
        Form form = fieldsOf(request);
        form["(path)"] = path;
        if (form.count("access_token")) form["(signed in)"] = isIssued(form.at("access_token")) ? "yes" : "no";
        record(form);
        return fieldsOf(request);
    };

    server.Get("/social/dialog/oauth", [this, recorded](const httplib::Request& q, httplib::Response& r) {
        Form form = recorded(q, "dialog/oauth");
        const std::string redirect = field(form, "redirect_uri");
        if (!isProgramRedirect(redirect) || field(form, "client_id").empty()) {
            r.status = 400;
            r.set_content("No such application or return address", "text/plain");
            return;
        }
        const std::string allow = redirect + "#access_token=" + urlEncode(issueToken()) + "&expires_in=3600";
        const std::string deny = redirect + "#error=access_denied&error_reason=user_denied";
        r.set_content(std::string(PageHead) + "Sign in to SocialNet</title></head><body>"
                          "<p>Application " + html(field(form, "client_id")) + " would like to " +
                          html(field(form, "scope").empty() ? std::string("see your name") : field(form, "scope")) +
                          ".</p><a class=\"button\" id=\"allow\" href=\"" + html(allow) + "\">Allow</a>"
                          "<a class=\"button quiet\" id=\"deny\" href=\"" + html(deny) + "\">Deny</a></body></html>",
                      "text/html; charset=utf-8");
    });

    server.Get("/social/dialog/feed", [this](const httplib::Request& q, httplib::Response& r) {
        Form form = fieldsOf(q);
        if (!isProgramRedirect(field(form, "redirect_uri"))) {
            r.status = 400;
            return;
        }
        std::string hidden, shown;
        for (const auto& [key, value] : form)
            hidden += "<input type=\"hidden\" name=\"" + html(key) + "\" value=\"" + html(value) + "\">";
        for (const char* key : {"name", "caption", "description", "link"})
            shown += std::string("<dt>") + key + "</dt><dd id=\"" + key + "\">" + html(field(form, key)) + "</dd>";
        const bool signedIn = isIssued(field(form, "access_token"));
        r.set_content(std::string(PageHead) + "Publish to your wall</title></head><body>"
                          "<form id=\"post\" action=\"/social/dialog/feed/post\" method=\"get\">" + hidden +
                          "</form><p id=\"who\">" + (signedIn ? "Posting as Demo Member" : "Posting as a guest") +
                          "</p><dl>" + shown + "</dl>"
                          "<a class=\"button\" id=\"share\" href=\"#\" onclick=\"document.getElementById('post')"
                          ".submit();return false;\">Share</a>"
                          "<a class=\"button quiet\" id=\"cancel\" href=\"snconnect://cancel\">Cancel</a>"
                          "<p><a id=\"terms\" href=\"/pages/rules.html\">Terms</a></p></body></html>",
                      "text/html; charset=utf-8");
    });

    server.Get("/social/dialog/feed/post", [this, recorded](const httplib::Request& q, httplib::Response& r) {
        Form form = recorded(q, "dialog/feed");
        const std::string redirect = field(form, "redirect_uri");
        if (!isProgramRedirect(redirect)) {
            r.status = 400;
            return;
        }
        int post = 0;
        {
            std::lock_guard lock(mutex_);
            post = ++posts_;
        }
        const std::string next = redirect + "?post_id=" + std::to_string(post);
        r.set_content(std::string(PageHead) + "Posted</title></head><body><p>Posted.</p><script>"
                          "window.location.href = \"" + html(next) + "\";</script></body></html>",
                      "text/html; charset=utf-8");
    });

    auto method = [this, recorded](const httplib::Request& q, httplib::Response& r) {
        const std::string name = q.matches[1];
        Form form = recorded(q, "method/" + name);
        if (name == "auth.expireSession") {
            forget(field(form, "access_token"));
            r.set_content("true", "text/javascript; charset=utf-8");
            return;
        }
        r.set_content("{\"error_code\": 3, \"error_msg\": \"Unknown method\"}", "text/javascript; charset=utf-8");
    };
    server.Get(R"(/social/method/([A-Za-z0-9_.]{1,60}))", method);
    // The network's client ends a multipart body without the closing "--",
    // which httplib calls malformed: the parts read until then are kept
    // and named in "(parts)", and the request is answered all the same.
    server.Post(R"(/social/method/([A-Za-z0-9_.]{1,60}))",
                [method](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& content) {
                    httplib::Request withParts = q;
                    std::string parts;
                    if (q.is_multipart_form_data()) {
                        content(
                            [&](const httplib::MultipartFormData& part) {
                                // httplib reads no file name from a part
                                // without a name: such a part shows its type.
                                std::string label = !part.filename.empty() ? "file:" + part.filename
                                                    : !part.name.empty()   ? part.name
                                                                           : "(unnamed) " + part.content_type;
                                parts += (parts.empty() ? "" : ",") + label;
                                return true;
                            },
                            [](const char*, size_t) { return true; });
                    } else {
                        content([](const char*, size_t) { return true; });
                    }
                    r.status = 200;
                    if (!parts.empty()) withParts.params.emplace("(parts)", parts);
                    method(withParts, r);
                });

    server.Get("/social/login", [recorded](const httplib::Request& q, httplib::Response& r) {
        recorded(q, "login");
        r.set_header("Set-Cookie", "sn_login=" + randomToken(8) + "; Path=/; HttpOnly");
        r.set_content("signed in\n", "text/plain");
    });
}

} // namespace zd::demo
