// DateFormat: the fixed, locale-free date texts of protocols and files.
//
// RFC 1123 ("Sun, 06 Nov 1994 08:49:37 GMT") is the form of HTTP headers and
// cache files; ISO 8601 ("1994-11-06T08:49:37Z") that of logs and stored
// records. Reading is lenient where servers are: an RFC 1123 date may lack
// its week day or its seconds, and may name its zone GMT, UTC, UT or as
// +hhmm; an ISO 8601 date may carry a fraction and an offset, or be a
// plain day. User-facing date texts are not made here.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class DateFormat {
public:
    static std::string rfc1123(Date date);
    static std::optional<Date> parseRFC1123(std::string_view text);

    // Whole seconds in UTC, or milliseconds when asked.
    static std::string iso8601(Date date, bool milliseconds = false);
    static std::optional<Date> parseISO8601(std::string_view text);
};

} // namespace zd
