// Any bytes as the address a sign-in returns on. The session's reader gives,
// for every key, what a plain reader of exact keys gives (the fragment,
// else the query; the first piece with the key; its value percent-decoded).
// The dialog's getStringFromUrl gives the text after the first "key=" that
// begins a piece of the query or of the fragment, up to the next "&" (or the
// end of the query), decoded. A lifetime is read as a number exactly when it
// is a plain whole number in range.
#include "social/SNDialog.h"
#include "social/detail/ReturnParameters.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The reference: every "key=value" piece, first one of a key kept.
std::map<std::string, std::string> referenceParameters(std::string_view url) {
    std::string_view part;
    const size_t hash = url.find('#');
    const size_t mark = url.find('?');
    if (hash != std::string_view::npos) part = url.substr(hash + 1);
    else if (mark != std::string_view::npos) part = url.substr(mark + 1);
    std::map<std::string, std::string> found;
    size_t start = 0;
    while (start <= part.size()) {
        size_t end = part.find('&', start);
        if (end == std::string_view::npos) end = part.size();
        const std::string_view piece = part.substr(start, end - start);
        const size_t equals = piece.find('=');
        if (equals != std::string_view::npos) found.emplace(std::string(piece.substr(0, equals)), decoded(piece.substr(equals + 1)));
        start = end + 1;
    }
    return found;
}

// The dialog's reference: the first "key=" in the address that stands at
// the start of the query, of the fragment or after an "&" within either.
std::optional<std::string> referenceAnywhere(std::string_view url, const std::string& key) {
    const size_t hash = url.find('#');
    size_t mark = url.find('?');
    if (mark > hash) mark = std::string_view::npos;  // a "?" in the fragment begins no query
    const std::string needle = key + "=";
    for (size_t at = url.find(needle); at != std::string_view::npos; at = url.find(needle, at + 1)) {
        if (at == 0) continue;
        const bool inFragment = hash != std::string_view::npos && at > hash;
        const bool inQuery = !inFragment && mark != std::string_view::npos && at > mark;
        const bool startsPiece = at - 1 == mark || at - 1 == hash || url[at - 1] == '&';
        // The query ends at the fragment: a name running past it is none of the query's.
        const bool withinQuery = !inQuery || hash == std::string_view::npos || at + needle.size() <= hash;
        if (!(inQuery || inFragment) || !startsPiece || !withinQuery) continue;
        const size_t from = at + needle.size();
        size_t to = url.find('&', from);
        if (inQuery) to = std::min(to, hash);
        return decoded(url.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    }
    return std::nullopt;
}

// Every text that stands before an "=" between the address's separators:
// more than the keys, which is no harm, as a name that is none reads as
// nothing both ways.
std::set<std::string> candidateKeys(std::string_view url) {
    std::set<std::string> keys;
    size_t start = 0;
    while (start <= url.size()) {
        size_t end = url.find_first_of("?#&", start);
        if (end == std::string_view::npos) end = url.size();
        const std::string_view piece = url.substr(start, end - start);
        if (size_t equals = piece.find('='); equals != std::string_view::npos) keys.emplace(piece.substr(0, equals));
        start = end + 1;
    }
    return keys;
}

std::optional<std::int64_t> referenceLifetime(const std::string& text) {
    size_t digits = text.starts_with('-') ? 1 : 0;
    if (digits == text.size()) return std::nullopt;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

void check(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> expected = referenceParameters(url);
    const zd::Dictionary read = zd::social::returnParameters(url);
    check(read.size() == expected.size());
    for (const auto& [key, value] : expected) {
        const zd::Value* found = read.find(key);
        check(found && found->stringValue() == value);
        check(zd::social::lifetimeSeconds(value) == referenceLifetime(value));
    }
    std::set<std::string> keys = candidateKeys(url);
    for (const auto& entry : expected) keys.insert(entry.first);
    for (const char* key : {"access_token", "expires_in", "error_code", "error_msg", "error"}) {
        keys.emplace(key);
        const auto it = expected.find(key);
        const std::optional<std::string> want =
            it == expected.end() ? std::nullopt : std::optional<std::string>(it->second);
        check(zd::social::returnParameter(url, key) == want);
    }
    for (const std::string& key : keys) check(zd::SNDialog::getStringFromUrl(url, key) == referenceAnywhere(url, key));
    return 0;
}
