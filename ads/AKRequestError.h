// AKRequestError: the error a failed ad request reports to its delegates.
//
// Codes 0 to 5 of kAKErrorDomain, each with its fixed text as description
// and failure reason. An error of code 0 (invalid parameters) carries the
// request's parameters under "parameters" for the publisher to inspect;
// that copy leaves out the advertising identifier and the location, and
// reading it leaves the statistics for the next request.
#pragma once

#include "platform/foundation/Error.h"

#include <string>

namespace zd {

class AKRequestPrivate;

inline constexpr const char* kAKErrorDomain = "org.zendrel.ads.ErrorDomain";

class AKRequestError {
public:
    enum Code : int {
        InvalidRequest = 0,
        NoFill = 1,
        NetworkError = 2,
        ServerError = 3,
        OSVersionTooLow = 4,
        Timeout = 5,
    };
    static constexpr const char* ParametersKey = "parameters";

    static Error errorWithCode(int code, const AKRequestPrivate* request = nullptr);
    static std::string localizedStringForErrorCode(int code);
};

} // namespace zd
