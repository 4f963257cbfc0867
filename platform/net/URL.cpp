/*
 * Splits absolute URLs into parts, resolves references against them and writes them out again.
 * Parsing and resolving share one splitter, which cuts a string into views without judging them;
 * parse() then validates the parts, copies them and rebuilds the text from them. resolve() works
 * out the target's parts, joins them into a string and hands that to parse(), so a resolved URL
 * meets the same checks as one parsed directly. The stored text is therefore derived from the
 * parts and must be rebuilt whenever they change.
 */
#include "platform/net/URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <strings.h>

namespace zd {

namespace {

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Spaces and control characters never belong in a URL; accepting them would
// let a header value smuggle a line break into a request line.
bool hasForbiddenCharacter(std::string_view text) {
    // The cast keeps bytes from 0x80 up out of the control range where char is signed, so raw
    // UTF-8 passes this test.
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Removes "." and ".." segments.
std::string removeDotSegments(std::string_view input) {
    // Moves one segment at a time from input to output, and ".." takes the last one back. For
    // "/a/b/../c" the output grows to "/a/b", shrinks to "/a" and ends as "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // The slash after ".." stays in the input to start the next segment; a final "/.."
            // becomes "/", so the result still ends as a directory.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            auto slash = output.rfind('/');
            // With nothing left to take back, the output just stays empty, so extra ".." segments
            // cannot climb above the root.
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Takes the segment with its leading slash, so the search for the next slash must
            // begin behind that one.
            size_t next = input.find('/', input.front() == '/' ? 1 : 0);
            if (next == std::string_view::npos) next = input.size();
            output.append(input.substr(0, next));
            input.remove_prefix(next);
        }
    }
    return output;
}

// Views into the text given to split(), valid only while that text lives. The flags tell an absent
// part from an empty one: "/a?" has a query, "/a" has none.
struct Reference {
    std::string_view scheme;
    bool hasAuthority = false;
    std::string_view authority;
    std::string_view path;
    bool hasQuery = false;
    std::string_view query;
    bool hasFragment = false;
    std::string_view fragment;
};

Reference split(std::string_view text) {
    Reference ref;
    size_t colon = text.find(':');
    // A colon counts only if all before it could be a scheme: "a/b:c" stays a path because of the
    // slash, while "localhost:80" reads as scheme "localhost".
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0])) &&
        std::all_of(text.begin(), text.begin() + static_cast<ptrdiff_t>(colon), isSchemeChar)) {
        ref.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    // The fragment is cut before the query, so a "?" behind "#" belongs to the fragment. Both go
    // before the authority, which then needs to end only at a slash.
    if (size_t hash = text.find('#'); hash != std::string_view::npos) {
        ref.hasFragment = true;
        ref.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (size_t question = text.find('?'); question != std::string_view::npos) {
        ref.hasQuery = true;
        ref.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        ref.hasAuthority = true;
        text.remove_prefix(2);
        size_t slash = text.find('/');
        ref.authority = text.substr(0, slash);
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    ref.path = text;
    return ref;
}

} // namespace

std::optional<URL> URL::parse(std::string_view text) {
    // An empty text is refused here, so the empty URL comes only from the default constructor.
    if (text.empty() || hasForbiddenCharacter(text)) return std::nullopt;
    Reference ref = split(text);
    if (ref.scheme.empty()) return std::nullopt;

    URL url;
    url.scheme_ = lower(ref.scheme);
    url.hasAuthority_ = ref.hasAuthority;
    if (ref.hasAuthority) {
        std::string_view authority = ref.authority;
        // The last "@" ends the user info and the first colon in it ends the user name: "u:p@q@h"
        // gives user "u", password "p@q" and host "h".
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            url.hasUserInfo_ = true;
            size_t colon = userInfo.find(':');
            url.user_ = std::string(userInfo.substr(0, colon));
            if (colon != std::string_view::npos) url.password_ = std::string(userInfo.substr(colon + 1));
        }
        std::string_view portText;
        if (authority.starts_with('[')) {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            // The brackets are dropped here; wireString() and rebuildText() put them back when
            // they see a colon in the host.
            url.host_ = std::string(authority.substr(1, close - 1));
            // Brackets hold an address; one inside it could not be written back.
            if (url.host_.find('[') != std::string::npos) return std::nullopt;
            std::string_view rest = authority.substr(close + 1);
            if (!rest.empty()) {
                if (rest.front() != ':') return std::nullopt;
                portText = rest.substr(1);
            }
        } else {
            size_t colon = authority.rfind(':');
            url.host_ = std::string(authority.substr(0, colon));
            // Only brackets let a host hold a colon; written out, this one
            // would gain them and name another host and port.
            if (url.host_.find(':') != std::string::npos) return std::nullopt;
            if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
        }
        // A colon with no digits after it, as in "host:", is accepted and leaves the port unset.
        if (!portText.empty()) {
            int port = 0;
            auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            // The number must use up the whole text, so "80x" fails, as does a value too large for
            // an int.
            if (ec != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535)
                return std::nullopt;
            url.port_ = port;
        }
    }
    if ((url.scheme_ == "http" || url.scheme_ == "https") && url.host_.empty()) return std::nullopt;
    url.path_ = std::string(ref.path);
    if (url.path_.empty() && url.hasAuthority_ && (url.scheme_ == "http" || url.scheme_ == "https"))
        url.path_ = "/";
    url.hasQuery_ = ref.hasQuery;
    url.query_ = std::string(ref.query);
    url.hasFragment_ = ref.hasFragment;
    url.fragment_ = std::string(ref.fragment);
    url.rebuildText();
    return url;
}

std::optional<URL> URL::resolve(std::string_view reference) const {
    // Surrounding white space in a header value is not part of the reference.
    while (!reference.empty() && (reference.front() == ' ' || reference.front() == '\t')) reference.remove_prefix(1);
    while (!reference.empty() && (reference.back() == ' ' || reference.back() == '\t')) reference.remove_suffix(1);
    // Checked after trimming, so outer spaces and tabs are forgiven but inner ones are not.
    if (hasForbiddenCharacter(reference)) return std::nullopt;

    Reference ref = split(reference);
    if (!ref.scheme.empty()) {
        // "http:path" without an authority is relative in the same scheme, as browsers read it.
        if (ref.hasAuthority || lower(ref.scheme) != scheme_) {
            std::string text(reference);
            if (!ref.hasAuthority) return parse(text);
            Reference copy = split(text);
            // parse() keeps dot segments as written, so they have to be removed before the text
            // reaches it.
            std::string normalised = std::string(copy.scheme) + "://" + std::string(copy.authority) +
                                     removeDotSegments(copy.path);
            if (copy.hasQuery) normalised += "?" + std::string(copy.query);
            if (copy.hasFragment) normalised += "#" + std::string(copy.fragment);
            return parse(normalised);
        }
    }

    std::string authority;
    std::string path;
    std::string query;
    bool hasQuery = false;
    // Only the "//host/path" form arrives here, since a scheme with an authority was handled
    // above; it borrows just the scheme.
    if (ref.hasAuthority) {
        authority = std::string(ref.authority);
        path = removeDotSegments(ref.path);
        hasQuery = ref.hasQuery;
        query = std::string(ref.query);
    } else {
        size_t start = text_.find("//");
        size_t end = text_.find_first_of("/?#", start + 2);
        // Taken from the text rather than from host_, so user info and port carry over to the
        // target.
        authority = text_.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
        // An empty path means the same document: the path stays, and so does the query unless the
        // reference brings its own. The old fragment is dropped either way.
        if (ref.path.empty()) {
            path = path_;
            hasQuery = ref.hasQuery || hasQuery_;
            query = ref.hasQuery ? std::string(ref.query) : query_;
        } else {
            if (ref.path.front() == '/') {
                path = removeDotSegments(ref.path);
            } else {
                std::string merged;
                if (hasAuthority_ && path_.empty()) {
                    merged = "/" + std::string(ref.path);
                } else {
                    // The reference replaces everything after the last slash: "/a/b" with "../c"
                    // merges to "/a/../c" and reduces to "/c".
                    size_t slash = path_.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) +
                             std::string(ref.path);
                }
                path = removeDotSegments(merged);
            }
            hasQuery = ref.hasQuery;
            query = std::string(ref.query);
        }
    }
    std::string text = scheme_ + "://" + authority + path;
    if (hasQuery) text += "?" + query;
    if (ref.hasFragment) text += "#" + std::string(ref.fragment);
    // Parsing once more validates a borrowed or new authority and fills in the parts of the
    // result.
    return parse(text);
}

int URL::effectivePort() const {
    if (port_) return *port_;
    if (scheme_ == "http") return 80;
    if (scheme_ == "https") return 443;
    return 0;
}

std::string URL::pathAndQuery() const {
    // A request line needs a path, so an empty one is sent as "/".
    std::string out = path_.empty() ? std::string("/") : path_;
    if (hasQuery_) out += "?" + query_;
    return out;
}

// Leaves out the user info, so a password in the URL does not end up in the request.
std::string URL::wireString() const {
    std::string out = scheme_ + ":";
    if (hasAuthority_) {
        out += "//";
        out += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        if (port_) out += ":" + std::to_string(*port_);
    }
    out += path_;
    if (hasQuery_) out += "?" + query_;
    return out;
}

bool URL::isSameOrigin(const URL& other) const {
    return scheme_ == other.scheme_ && strcasecmp(host_.c_str(), other.host_.c_str()) == 0 &&
           effectivePort() == other.effectivePort();
}

// Must run after the parts are set, since equality, isEmpty() and resolve() read text_. The port
// is written from its number, so "0080" comes out as "80".
void URL::rebuildText() {
    text_ = scheme_ + ":";
    if (hasAuthority_) {
        text_ += "//";
        if (hasUserInfo_) {
            text_ += user_;
            if (!password_.empty()) text_ += ":" + password_;
            text_ += "@";
        }
        text_ += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        if (port_) text_ += ":" + std::to_string(*port_);
    }
    text_ += path_;
    if (hasQuery_) text_ += "?" + query_;
    if (hasFragment_) text_ += "#" + fragment_;
}

} // namespace zd
