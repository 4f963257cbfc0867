/*
 * Reads the user's locale from environment variables and supplies display text. Both Locale
 * methods pass raw names through stripEncoding(), whose empty answer means that the name carries
 * no language: currentIdentifier() then falls back to en_US, and preferredLanguages() drops the
 * entry. The environment is read anew on each call; only the constant table in localizedString()
 * is kept.
 */
#include "platform/foundation/Locale.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace zd {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the C and POSIX locales.
std::string stripEncoding(std::string_view name) {
    // Without either mark find_first_of() answers npos, and substr() then takes the whole name, so
    // "fr_FR" passes unchanged.
    size_t end = name.find_first_of(".@");
    std::string_view base = name.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX") return {};
    return std::string(base);
}

} // namespace

// The first variable that is set and not empty decides, even when it names the C locale: with
// LC_ALL=C and LANG=de_DE the answer is en_US.
std::string Locale::currentIdentifier() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            std::string identifier = stripEncoding(value);
            return identifier.empty() ? "en_US" : identifier;
        }
    }
    return "en_US";
}

std::vector<std::string> Locale::preferredLanguages() {
    std::vector<std::string> languages;
    auto add = [&](std::string_view entry) {
        std::string language = stripEncoding(entry);
        for (char& c : language)
            if (c == '_') c = '-';
        if (!language.empty()) languages.push_back(language);
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest(list);
        // An empty entry, as between the colons of "de::en", strips to nothing and is skipped.
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // Also reached when LANGUAGE held only dropped entries such as "C". currentIdentifier() never
    // answers an empty string, so the list has at least one language.
    if (languages.empty()) add(currentIdentifier());
    return languages;
}

std::string localizedString(std::string_view key) {
    // Counted captions ("There are 38 posts in this thread.") are put
    // together from these placeholders, so that a translation may change the
    // verb and the noun with the number; English needs their words here, or
    // the placeholder itself would be shown.
    static const std::map<std::string_view, std::string_view> grammar{
        {"__ZD_IS", "is"},
        {"__ZD_ARE", "are"},
        {"__ZD_POST", "post"},
        {"__ZD_POSTS", "posts"},
        {"__ZD_THREAD", "thread"},
        {"__ZD_THREADS", "threads"},
        {"__ZD_STICKY_THREAD", "sticky thread"},
        {"__ZD_STICKY_THREADS", "sticky threads"},
        {"__ZD_ANNOUNCEMENT", "announcement"},
        {"__ZD_ANNOUNCEMENTS", "announcements"},
        {"__ZD_COMMENT", "comment"},
        {"__ZD_COMMENTS", "comments"},
        {"__ZD_MESSAGE", "message"},
        {"__ZD_MESSAGES", "messages"},
        {"__ZD_CONVERSATION", "conversation"},
        {"__ZD_CONVERSATIONS", "conversations"},
        {"__ZD_USER", "member"},
        {"__ZD_USERS", "members"},
        {"__ZD_GUEST", "guest"},
        {"__ZD_GUESTS", "guests"},
        {"__ZD_SUBSCRIPTION", "subscription"},
        {"__ZD_SUBSCRIPTIONS", "subscriptions"},
        {"__ZD_ARTICLE", "article"},
        {"__ZD_ARTICLES", "articles"},
        {"__ZD_FORUM", "forum"},
        {"__ZD_FORUMS", "forums"},
    };
    // A key matches only as a whole: a placeholder inside a longer text is not replaced here.
    if (auto found = grammar.find(key); found != grammar.end()) return std::string(found->second);
    return std::string(key);
}

} // namespace zd
