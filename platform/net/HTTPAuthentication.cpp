/*
 * Parses the challenges of a 401 or 407 reply, keeps the best one, and answers it with a Basic or
 * Digest header. Reading a challenge replaces the scheme, realm and nonce state that the next
 * answer is computed from. Applying credentials sets a flag that the next update consumes, which
 * is how a repeated challenge is told from a first one. The public methods lock the mutex; the
 * private helpers do not, and rely on their caller for it.
 */
#include "platform/net/HTTPAuthentication.h"

#include "platform/foundation/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace zd {

namespace {

struct Challenge {
    std::string scheme;
    std::map<std::string, std::string> params; // names in lower case
};

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whether a qop list ("auth,auth-int") holds "auth" itself.
bool offersAuth(const std::string& qop) {
    std::string list = lower(qop);
    // Whole options are compared, so "auth-int" alone does not match. For "auth-int, auth" the
    // first comma is at 8, the next option starts at 9 and is "auth" once its blank is erased. An
    // empty list yields one empty option and false.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string option = list.substr(start, end - start);
        std::erase_if(option, [](unsigned char c) { return std::isspace(c); });
        if (option == "auth") return true;
        start = end + 1;
    }
    return false;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads "Scheme a=b, c="d", Other e=f" into its challenges. Blanks may stand
// around "=" and around ",", as servers write them: a token followed (after
// any blanks) by "=" is a parameter of the challenge before it, any other
// token starts a new challenge.
std::vector<Challenge> parseChallenges(const std::vector<std::string>& fields) {
    std::vector<Challenge> challenges;
    for (const std::string& field : fields) {
        size_t i = 0, n = field.size();
        auto skipBlanks = [&] {
            while (i < n && isBlank(field[i])) ++i;
        };
        auto isDelimiter = [&](char c) { return isBlank(c) || c == ',' || c == '='; };
        while (true) {
            while (i < n && (isBlank(field[i]) || field[i] == ',')) ++i;
            if (i >= n) break;
            size_t start = i;
            while (i < n && !isDelimiter(field[i])) ++i;
            std::string token = field.substr(start, i - start);
            skipBlanks();
            // The token ended at a delimiter and blanks were skipped, so an "=" here belongs to
            // it. An empty token means the element itself began with "=".
            const bool isParam = i < n && field[i] == '=' && !token.empty();
            if (isParam && !challenges.empty()) {
                ++i;
                skipBlanks();
                std::string value;
                if (i < n && field[i] == '"') {
                    for (++i; i < n && field[i] != '"'; ++i) {
                        // A backslash makes the next character literal, so an escaped quote does
                        // not end the value. One at the very end of the field is kept as it is.
                        if (field[i] == '\\' && i + 1 < n) ++i;
                        value += field[i];
                    }
                    // Steps over the closing quote. If there was none, i becomes n + 1, which the
                    // bounds tests still take as the end of the field.
                    ++i;
                } else {
                    // Only a comma or blank ends a bare value, so the padding in nonce=abc== stays
                    // part of it.
                    size_t valueStart = i;
                    while (i < n && field[i] != ',' && !isBlank(field[i])) ++i;
                    value = field.substr(valueStart, i - valueStart);
                }
                // Names are lowered because lookups use lower case. A repeated name keeps its last
                // value.
                challenges.back().params[lower(token)] = value;
            } else if (isParam || token.empty()) {
                while (i < n && field[i] != ',') ++i; // a token68 without a scheme, or a stray "="
            } else {
                challenges.push_back({token, {}});
                // A token68 (as "Negotiate abc==") is not a parameter: it
                // and its "=" padding make the whole element.
                size_t t = i;
                while (t < n && !isDelimiter(field[t])) ++t;
                size_t after = t;
                while (after < n && field[after] == '=') ++after;
                while (after < n && isBlank(field[after])) ++after;
                // For "Negotiate abc==", t stops at the first "=" and after reaches the end, so
                // the element is skipped. For "Digest realm="a"", after stops on the quote, so i
                // stays put and the loop reads realm as a parameter.
                if (t > i && (after == n || field[after] == ',')) i = after;
            }
        }
    }
    return challenges;
}

std::string base64(std::string_view bytes) {
    // Base64 makes 4 characters from every 3 bytes begun, and EVP_EncodeBlock adds a NUL: 4 bytes
    // need 4 * 2 + 1 = 9. The count it returns, 8, leaves the NUL out, so the resize drops it.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

// A quoted header value. Line breaks and NULs a challenge carried are left
// out: echoed back they would end the header early.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') continue;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::shared_ptr<HTTPAuthentication> HTTPAuthentication::fromResponse(const HTTPMessage& response) {
    auto authentication = std::make_shared<HTTPAuthentication>();
    // Must be set before the challenge is read, since it selects which header is parsed. No lock
    // is needed yet: no other thread has the object.
    authentication->proxy_ = response.statusCode() == 407;
    if (!authentication->readChallenge(response)) return nullptr;
    return authentication;
}

// Returns false before changing any field when there is no challenge. A challenge of an
// unsupported scheme still returns true. Except on a new object, the caller must hold the mutex.
bool HTTPAuthentication::readChallenge(const HTTPMessage& response) {
    std::vector<Challenge> challenges =
        parseChallenges(response.headers().values(proxy_ ? "Proxy-Authenticate" : "WWW-Authenticate"));
    if (challenges.empty()) return false;

    // The strongest scheme offered that this client speaks.
    const Challenge* best = nullptr;
    Kind bestKind = Kind::Unsupported;
    auto rank = [](Kind kind) {
        switch (kind) {
        case Kind::DigestSHA256: return 3;
        case Kind::DigestMD5: return 2;
        case Kind::Basic: return 1;
        case Kind::Unsupported: return 0;
        }
        return 0;
    };
    for (const Challenge& challenge : challenges) {
        std::string scheme = lower(challenge.scheme);
        Kind kind = Kind::Unsupported;
        if (scheme == "basic") {
            kind = Kind::Basic;
        } else if (scheme == "digest" && challenge.params.contains("nonce")) {
            auto algorithm = challenge.params.find("algorithm");
            // Digest without an algorithm means MD5. An unknown algorithm, or a missing nonce,
            // leaves the kind Unsupported.
            std::string name = algorithm == challenge.params.end() ? "md5" : lower(algorithm->second);
            if (name == "md5" || name == "md5-sess") kind = Kind::DigestMD5;
            if (name == "sha-256" || name == "sha-256-sess") kind = Kind::DigestSHA256;
            // A qop list without "auth" asks for body integrity (or something
            // newer), not spoken here.
            if (auto qop = challenge.params.find("qop"); qop != challenge.params.end() && !offersAuth(qop->second))
                kind = Kind::Unsupported;
        }
        // Taking the first challenge unconditionally keeps best non-null even if none is
        // supported. The strict comparison lets the earlier of two equals stand.
        if (!best || rank(kind) > rank(bestKind)) {
            best = &challenge;
            bestKind = kind;
        }
    }

    kind_ = bestKind;
    scheme_ = bestKind == Kind::Basic ? "Basic" : bestKind == Kind::Unsupported ? best->scheme : "Digest";
    auto param = [&](const char* name) {
        auto it = best->params.find(name);
        return it == best->params.end() ? std::string() : it->second;
    };
    realm_ = param("realm");
    nonce_ = param("nonce");
    opaque_ = param("opaque");
    session_ = lower(param("algorithm")).ends_with("-sess");
    // A challenge without qop gives false here, and apply() then uses the older response form with
    // no count.
    qopAuth_ = offersAuth(param("qop"));
    stale_ = lower(param("stale")) == "true";
    nonceCount_ = 0;
    return true;
}

std::string HTTPAuthentication::scheme() const {
    std::lock_guard lock(mutex_);
    return scheme_;
}

std::string HTTPAuthentication::realm() const {
    std::lock_guard lock(mutex_);
    return realm_;
}

bool HTTPAuthentication::isProxy() const {
    std::lock_guard lock(mutex_);
    return proxy_;
}

bool HTTPAuthentication::isSupported() const {
    std::lock_guard lock(mutex_);
    return kind_ != Kind::Unsupported;
}

void HTTPAuthentication::update(const HTTPMessage& response) {
    std::lock_guard lock(mutex_);
    // Both flags are read first because readChallenge() overwrites stale_ and the old value is
    // needed below.
    bool wasApplied = applied_;
    bool wasStale = stale_;
    if (!readChallenge(response)) {
        failure_ = Failure::Other;
        return;
    }
    // No credentials were sent since the last challenge, so this one refuses nothing and only
    // replaces the state.
    if (!wasApplied) return;
    applied_ = false;
    // A stale nonce is not a refusal, but a server that calls every fresh
    // nonce stale is refusing in its own way.
    if (kind_ != Kind::Basic && kind_ != Kind::Unsupported && stale_ && !wasStale) return;
    failure_ = Failure::BadPassword;
}

bool HTTPAuthentication::isValid(Failure* why) const {
    std::lock_guard lock(mutex_);
    return isValidLocked(why);
}

// Needs the mutex held. It exists apart from isValid() because apply() already holds the lock, and
// std::mutex cannot be locked twice by one thread.
bool HTTPAuthentication::isValidLocked(Failure* why) const {
    if (why) *why = failure_;
    return failure_ == Failure::None;
}

bool HTTPAuthentication::apply(HTTPMessage& request, const std::string& username, const std::string& password) {
    std::lock_guard lock(mutex_);
    if (!isValidLocked(nullptr)) return false;
    const char* field = proxy_ ? "Proxy-Authorization" : "Authorization";
    switch (kind_) {
    case Kind::Unsupported:
        return false;
    case Kind::Basic:
        // The server splits at the first colon: user "a:b" with password "c" would read as user
        // "a" with password "b:c".
        if (username.find(':') != std::string::npos) return false;
        request.setHeader(field, "Basic " + base64(username + ":" + password));
        break;
    case Kind::DigestMD5:
    case Kind::DigestSHA256: {
        auto hash = [&](std::string_view text) {
            return kind_ == Kind::DigestMD5 ? Crypto::md5Hex(text) : Crypto::sha256Hex(text);
        };
        unsigned char random[12];
        if (RAND_bytes(random, sizeof random) != 1) return false;
        std::string cnonce = Crypto::hex(random, sizeof random);
        char count[9];
        // Eight hex digits and a NUL fill the buffer; the tenth answer to a challenge sends
        // 0000000a. Counting under the lock gives concurrent requests different values.
        std::snprintf(count, sizeof count, "%08x", ++nonceCount_);
        // The same string is hashed into ha2 and sent as uri, since the server checks the hash
        // against what it receives.
        std::string uri = request.url().pathAndQuery();
        std::string ha1 = hash(username + ":" + realm_ + ":" + password);
        if (session_) ha1 = hash(ha1 + ":" + nonce_ + ":" + cnonce);
        std::string ha2 = hash(request.method() + ":" + uri);
        std::string response = qopAuth_ ? hash(ha1 + ":" + nonce_ + ":" + count + ":" + cnonce + ":auth:" + ha2)
                                        : hash(ha1 + ":" + nonce_ + ":" + ha2);
        std::string algorithm = kind_ == Kind::DigestMD5 ? "MD5" : "SHA-256";
        if (session_) algorithm += "-sess";
        std::string value = "Digest username=" + quoted(username) + ", realm=" + quoted(realm_) +
                            ", nonce=" + quoted(nonce_) + ", uri=" + quoted(uri) + ", algorithm=" + algorithm +
                            ", response=" + quoted(response);
        // Sent under the same condition that put them in the hash. The std::string is needed
        // because a literal and a char array cannot be added.
        if (qopAuth_) value += std::string(", qop=auth, nc=") + count + ", cnonce=" + quoted(cnonce);
        if (!opaque_.empty()) value += ", opaque=" + quoted(opaque_);
        request.setHeader(field, std::move(value));
        break;
    }
    }
    // Reached only once the header is written; the early returns leave the flag as it was.
    applied_ = true;
    return true;
}

} // namespace zd
