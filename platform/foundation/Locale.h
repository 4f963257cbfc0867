// Locale: the user's language and region, from the environment.
//
// The identifier is the POSIX locale without its encoding ("de_DE" from
// LC_ALL, LC_MESSAGES or LANG; "en_US" for the C locale). The preferred
// languages come from LANGUAGE ("de_DE:en" gives "de-DE", "en"), else from
// the identifier. The application's texts are English only for now.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd {

class Locale {
public:
    static std::string currentIdentifier();
    static std::vector<std::string> preferredLanguages();
};

// The text to show for an English text; the key itself while the
// application speaks English only. Every user-facing text passes here.
std::string localizedString(std::string_view key);

} // namespace zd
