// AKNetworkUtilities: the ads' user agent text, their query strings and the
// addresses an ad page's headers list.
//
// The user agent is set once the ad web view has told it and goes with
// every download of the ads. The query functions read a query into a
// dictionary, pick one raw value out of a URL, and append parameters to a
// URL's text with its values percent-encoded.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/net/URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class HTTPHeaders;

class AKNetworkUtilities {
public:
    static const std::string& userAgentString();
    // Ignores an empty text.
    static void setUserAgentString(std::string_view userAgent);

    // Pairs split at "&" and ";", keys decoded and lower-cased, values
    // decoded; pieces without exactly one "=" or that are no UTF-8 once
    // decoded (whether escaped or raw) are skipped.
    static Dictionary dictionaryFromQueryString(std::optional<std::string_view> query);
    // The raw value of the first "key=value" part of the URL's query whose
    // key is exactly `key`.
    static std::optional<std::string> parameterValueForKey(std::string_view key, const URL& url);
    // The URL's text with each entry appended ("?" first when it has no
    // query, else "&"): the key as it is, then "=" and the encoded value
    // when that is not empty.
    static std::string appendQueryParameters(const Dictionary& parameters, const URL& url);
    static std::string appendQueryKey(std::string_view key, std::optional<std::string_view> value, const URL& url);
    // Percent-encodes (UTF-8) every byte but letters, digits and "-._~".
    static std::string encodeURL(std::string_view text);

    // The URLs of the header `name` ("X-Adk-Tracking-Urls"), field by field
    // in order, each split on single spaces, each piece trimmed; pieces that
    // make no URL with a scheme are left out. Fields are not joined: the
    // ", " between them would cling to the address before it.
    static std::vector<URL> urlsInHeader(const HTTPHeaders& headers, std::string_view name);
};

} // namespace zd
