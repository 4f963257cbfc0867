#include "platform/foundation/NumberFormatter.h"

#include "platform/foundation/Locale.h"

#include <locale>
#include <mutex>

namespace zd {

namespace {

struct Grouping {
    std::string separator = ",";
    size_t size = 3;
};

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Grouping loadGrouping(const std::string& identifier) {
    Grouping grouping;
    try {
        // The wide facet, since some locales separate with a character
        // beyond one byte (a narrow no-break space).
        std::locale locale(identifier + ".UTF-8");
        const auto& punctuation = std::use_facet<std::numpunct<wchar_t>>(locale);
        std::string sizes = punctuation.grouping();
        grouping.separator.clear();
        appendUTF8(grouping.separator, static_cast<char32_t>(punctuation.thousands_sep()) & 0xFFFF);
        grouping.size = sizes.empty() || sizes[0] <= 0 ? 0 : static_cast<size_t>(sizes[0]);
    } catch (const std::runtime_error&) {
        // Not installed here: the English form.
    }
    return grouping;
}

// Looking a locale up is slow and throws when it is missing, so the last
// one asked for is kept.
Grouping groupingFor(const std::string& identifier) {
    static std::mutex mutex;
    static std::string cachedIdentifier;
    static Grouping cached;
    std::lock_guard lock(mutex);
    if (cachedIdentifier != identifier || cachedIdentifier.empty()) {
        cached = loadGrouping(identifier);
        cachedIdentifier = identifier;
    }
    return cached;
}

} // namespace

std::string NumberFormatter::decimalString(std::int64_t value, std::string_view localeIdentifier) {
    std::string identifier = localeIdentifier.empty() ? Locale::currentIdentifier() : std::string(localeIdentifier);
    Grouping grouping = groupingFor(identifier);
    // The magnitude as unsigned, so the most negative value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        size_t left = digits.size() - i;
        if (i > 0 && grouping.size > 0 && left % grouping.size == 0) out += grouping.separator;
        out += digits[i];
    }
    return out;
}

} // namespace zd
