// URL: an absolute URL split into its parts, as the network code needs it.
//
// A URL is a small value: parse() accepts an absolute reference
// ("https://user:pw@host:8080/a/b?q#f") and answers nullopt for anything
// else; resolve() turns a reference found in a reply (a "Location" header)
// into an absolute URL the way a browser does. The text is kept as written,
// apart from the scheme, which is stored in lower case; hosts compare
// without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class URL {
public:
    // The empty URL: no scheme, no host, empty text.
    URL() = default;
    static std::optional<URL> parse(std::string_view text);

    // `reference` resolved against this URL; nullopt when it cannot be.
    std::optional<URL> resolve(std::string_view reference) const;

    bool isEmpty() const { return text_.empty(); }
    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    bool hasUserInfo() const { return hasUserInfo_; }
    // Without brackets for an IPv6 literal.
    const std::string& host() const { return host_; }
    // The port as written; nullopt when the URL names none.
    std::optional<int> port() const { return port_; }
    // The written port, else the scheme's usual one (80, 443); 0 when unknown.
    int effectivePort() const;
    // Never empty for http(s): "/" when the URL has no path.
    const std::string& path() const { return path_; }
    const std::string& query() const { return query_; }
    bool hasQuery() const { return hasQuery_; }
    const std::string& fragment() const { return fragment_; }
    bool isSecure() const { return scheme_ == "https"; }

    // Path and query, as sent in a request line.
    std::string pathAndQuery() const;
    // The same URL without user info and fragment: what goes on the wire.
    std::string wireString() const;
    // Scheme, host and effective port equal.
    bool isSameOrigin(const URL& other) const;

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

private:
    void rebuildText();

    std::string text_;
    std::string scheme_;
    std::string user_;
    std::string password_;
    bool hasUserInfo_ = false;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::string query_;
    bool hasQuery_ = false;
    std::string fragment_;
    bool hasFragment_ = false;
    bool hasAuthority_ = false;
};

} // namespace zd
