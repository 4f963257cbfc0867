// ANUtils: the small functions the hit format is made of.
//
// Times come from the application's settable clock, language and country
// from the user's locale; the URL encoder and the query reader are the ones
// the collector's query strings are written and read with. The queue time is
// added to a hit just before it is sent, so the collector learns how long
// the hit waited on the device.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class ANUtils {
public:
    // Milliseconds since 1970, truncated.
    static std::int64_t currentTimeMillis();
    static std::int64_t timeMillisForDate(Date date);

    // The first preferred language in lower case; "en" when there is none.
    static std::string systemLanguage();
    static std::string systemLanguageFromLanguages(const std::vector<std::string>& languages);
    // The country of the locale ("de_DE" gives "de"), in lower case.
    static std::string systemCountry();
    static std::string systemCountryFromLocale(std::string_view identifier);

    // Percent-encodes (UTF-8, upper-case hex) everything but letters,
    // digits and -_.!~*'(); a "%" is encoded again.
    static std::string urlEncodeString(std::string_view text);

    // Splits a query on "&" and each part at its first "="; a part without
    // "=" maps to nullopt. Nothing is decoded.
    using QueryParams = std::map<std::string, std::optional<std::string>>;
    static QueryParams paramsFromQuery(std::optional<std::string_view> query);

    // The hit with "&anqt=" (now minus its "anht" time) appended; unchanged
    // when the hit has no single, positive "anht".
    static std::string addQueueTimeParameter(const std::string& hit, std::int64_t currentTime);
};

} // namespace zd
