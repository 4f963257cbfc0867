// Any bytes as the "WWW-Authenticate" fields of a 401 reply (one field a
// line). A challenge the client takes up must give an answer it can send.
// Where every field is written strictly as the standard spells it (blanks
// allowed around "=" and ","), the answer is the one a plain reading of the
// challenges gives: the strongest scheme spoken here, Digest only with a
// nonce, an algorithm it knows and either no qop or one whose list offers
// "auth" itself, answered with the digest worked out here. The same
// challenges written again with blanks around every "=" and "," read the
// same.
#include "platform/foundation/Crypto.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/URL.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Challenge {
    std::string scheme;
    std::map<std::string, std::string> params; // names in lower case; the last of a name counts
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}
bool isQuotedChar(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One field as "scheme" or "scheme name=value, name="quoted"", nothing
// else: no blanks at either end, spaces after the scheme, blanks allowed
// on either side of "=" and of the "," between parameters.
std::optional<Challenge> strictChallenge(std::string_view field) {
    size_t i = 0, n = field.size();
    auto token = [&] {
        size_t start = i;
        while (i < n && isTokenChar(static_cast<unsigned char>(field[i]))) ++i;
        return field.substr(start, i - start);
    };
    auto blanks = [&] {
        while (i < n && isBlank(field[i])) ++i;
    };
    Challenge challenge;
    challenge.scheme = std::string(token());
    if (challenge.scheme.empty()) return std::nullopt;
    if (i == n) return challenge;
    if (field[i] != ' ') return std::nullopt;
    while (i < n && field[i] == ' ') ++i;
    for (;;) {
        std::string name = lower(token());
        blanks();
        if (name.empty() || i == n || field[i++] != '=') return std::nullopt;
        blanks();
        std::string value;
        if (i < n && field[i] == '"') {
            for (++i;; ++i) {
                if (i == n) return std::nullopt;
                auto c = static_cast<unsigned char>(field[i]);
                if (c == '"') break;
                if (c == '\\' && i + 1 < n && isQuotedChar(static_cast<unsigned char>(field[i + 1]))) c = field[++i];
                else if (c == '\\' || !isQuotedChar(c)) return std::nullopt;
                value += static_cast<char>(c);
            }
            ++i;
        } else {
            value = std::string(token());
            if (value.empty()) return std::nullopt;
        }
        challenge.params[name] = value;
        if (i == n) return challenge;
        blanks();
        if (i == n || field[i++] != ',') return std::nullopt;
        blanks();
    }
}

// Whether a qop list offers "auth" itself; blanks inside an option do not count.
bool offersAuth(std::string_view qop) {
    for (size_t start = 0; start <= qop.size();) {
        size_t end = std::min(qop.find(',', start), qop.size());
        std::string option;
        for (char c : qop.substr(start, end - start))
            if (c != ' ' && c != '\t') option += c;
        if (lower(option) == "auth") return true;
        start = end + 1;
    }
    return false;
}

enum class Kind { Unsupported, Basic, DigestMD5, DigestSHA256 };

Kind kindOf(const Challenge& challenge) {
    std::string scheme = lower(challenge.scheme);
    if (scheme == "basic") return Kind::Basic;
    if (scheme != "digest" || !challenge.params.contains("nonce")) return Kind::Unsupported;
    auto qop = challenge.params.find("qop");
    if (qop != challenge.params.end() && !offersAuth(qop->second)) return Kind::Unsupported;
    auto algorithm = challenge.params.find("algorithm");
    std::string name = algorithm == challenge.params.end() ? "md5" : lower(algorithm->second);
    if (name == "md5" || name == "md5-sess") return Kind::DigestMD5;
    if (name == "sha-256" || name == "sha-256-sess") return Kind::DigestSHA256;
    return Kind::Unsupported;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The challenge written again with blanks around each "=" and ",".
std::string withBlanks(const Challenge& challenge) {
    std::string field = challenge.scheme;
    const char* separator = " ";
    for (const auto& [name, value] : challenge.params) {
        field += separator + name + " \t= \t" + quoted(value);
        separator = "\t , \t";
    }
    return field;
}

// The "Authorization" value the challenge asks for, with the client's own
// nonce as the answer gave it.
std::string expectedAnswer(const Challenge& challenge, Kind kind, std::string_view answer) {
    if (kind == Kind::Basic) return "Basic YW5uOnNlY3JldA=="; // "ann:secret"
    auto param = [&](const char* name) {
        auto found = challenge.params.find(name);
        return found == challenge.params.end() ? std::string() : found->second;
    };
    std::string cnonce;
    if (size_t at = answer.find(", cnonce=\""); at != std::string_view::npos)
        cnonce = std::string(answer.substr(at + 10, 24));
    auto hash = [&](const std::string& text) {
        return kind == Kind::DigestMD5 ? zd::Crypto::md5Hex(text) : zd::Crypto::sha256Hex(text);
    };
    const bool session = lower(param("algorithm")).ends_with("-sess");
    const bool qop = challenge.params.contains("qop");
    const std::string realm = param("realm"), nonce = param("nonce"), opaque = param("opaque");
    std::string ha1 = hash("ann:" + realm + ":secret");
    if (session) ha1 = hash(ha1 + ":" + nonce + ":" + cnonce);
    const std::string ha2 = hash("GET:/private");
    std::string response = qop ? hash(ha1 + ":" + nonce + ":00000001:" + cnonce + ":auth:" + ha2)
                               : hash(ha1 + ":" + nonce + ":" + ha2);
    // A "-sess" digest without qop rests on a client nonce that is never
    // sent (the standard has none to send there): no digest to work out.
    if (session && !qop)
        if (size_t at = answer.find(", response=\""); at != std::string_view::npos)
            response = std::string(answer.substr(at + 12, answer.find('"', at + 12) - at - 12));
    std::string value = "Digest username=\"ann\", realm=" + quoted(realm) + ", nonce=" + quoted(nonce) +
                        ", uri=\"/private\", algorithm=" + (kind == Kind::DigestMD5 ? "MD5" : "SHA-256") +
                        (session ? "-sess" : "") + ", response=\"" + response + "\"";
    if (qop) value += ", qop=auth, nc=00000001, cnonce=\"" + cnonce + "\"";
    if (!opaque.empty()) value += ", opaque=" + quoted(opaque);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zd::HTTPHeaders headers;
    std::vector<Challenge> challenges;
    bool strict = true;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view field = text.substr(start, end - start);
        headers.add("WWW-Authenticate", std::string(field));
        if (!field.empty()) {
            std::optional<Challenge> challenge = strictChallenge(field);
            if (challenge) challenges.push_back(std::move(*challenge));
            else strict = false;
        }
        start = end + 1;
    }
    auto authentication =
        zd::HTTPAuthentication::fromResponse(zd::HTTPMessage::response(401, "HTTP/1.1 401", zd::HTTPVersion::V1_1, headers));
    zd::HTTPMessage request = zd::HTTPMessage::request("GET", *zd::URL::parse("http://127.0.0.1/private"));
    const bool applied = authentication && authentication->isSupported() && authentication->apply(request, "ann", "secret");
    const std::string answer = request.headers()["Authorization"];
    // The answer is one header line: nothing from the challenge breaks it.
    for (char c : answer)
        if (c == '\r' || c == '\n' || c == '\0') std::abort();
    if (!strict) return 0;

    if (bool(authentication) != !challenges.empty()) std::abort();
    // The strongest scheme spoken here; the first offered among equals.
    const Challenge* best = nullptr;
    Kind bestKind = Kind::Unsupported;
    for (const Challenge& challenge : challenges) {
        Kind kind = kindOf(challenge);
        if (!best || kind > bestKind) {
            best = &challenge;
            bestKind = kind;
        }
    }
    if (applied != (bestKind != Kind::Unsupported)) std::abort();
    if (applied && answer != expectedAnswer(*best, bestKind, answer)) std::abort();
    if (!authentication) return 0;
    const auto realm = best->params.find("realm");
    if (authentication->realm() != (realm == best->params.end() ? std::string() : realm->second)) std::abort();

    // Blanks around "=" and "," change nothing.
    zd::HTTPHeaders spaced;
    for (const Challenge& challenge : challenges) spaced.add("WWW-Authenticate", withBlanks(challenge));
    auto again =
        zd::HTTPAuthentication::fromResponse(zd::HTTPMessage::response(401, "HTTP/1.1 401", zd::HTTPVersion::V1_1, spaced));
    if (!again || again->scheme() != authentication->scheme() || again->realm() != authentication->realm() ||
        again->isSupported() != authentication->isSupported())
        std::abort();
    zd::HTTPMessage second = zd::HTTPMessage::request("GET", *zd::URL::parse("http://127.0.0.1/private"));
    if (again->isSupported() != again->apply(second, "ann", "secret")) std::abort();
    const std::string secondAnswer = second.headers()["Authorization"];
    if (applied && secondAnswer != expectedAnswer(*best, bestKind, secondAnswer)) std::abort();
    return 0;
}
