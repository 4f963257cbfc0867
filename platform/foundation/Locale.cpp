#include "platform/foundation/Locale.h"

#include <cstdlib>
#include <string_view>

namespace zd {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the C and POSIX locales.
std::string stripEncoding(std::string_view name) {
    size_t end = name.find_first_of(".@");
    std::string_view base = name.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX") return {};
    return std::string(base);
}

} // namespace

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
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (languages.empty()) add(currentIdentifier());
    return languages;
}

std::string localizedString(std::string_view key) { return std::string(key); }

} // namespace zd
