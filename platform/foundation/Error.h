// Error: a failure of operation, handed to callbacks.
//
// An error names its domain ("NKHTTPRequestErrorDomain") and a small integer
// code, carries a user-info dictionary with the localised description and,
// optionally, the lower-level error that caused it. Errors are values;
// copying one is cheap because the underlying chain is shared.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zd {

class Error {
public:
    // User-info keys, as the platform names them.
    static constexpr const char* LocalizedDescriptionKey = "NSLocalizedDescription";
    static constexpr const char* LocalizedFailureReasonKey = "NSLocalizedFailureReason";

    Error(std::string domain, std::int64_t code, Value userInfo = {});
    // An error whose user info holds just the description.
    static Error withDescription(std::string domain, std::int64_t code, std::string description);

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const Value& userInfo() const { return userInfo_; }

    // The description from the user info, or a generic one naming the
    // domain and code.
    std::string localizedDescription() const;
    std::string localizedFailureReason() const;

    const Error* underlyingError() const { return underlying_.get(); }
    Error& setUnderlyingError(Error underlying);

    // "Domain code: description", with the underlying chain, for logs.
    std::string description() const;

    friend bool operator==(const Error& a, const Error& b) {
        return a.domain_ == b.domain_ && a.code_ == b.code_;
    }

private:
    std::string domain_;
    std::int64_t code_;
    Value userInfo_;
    std::shared_ptr<const Error> underlying_;
};

// The platform's URL-loading error domain and the codes the application
// tells apart.
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr std::int64_t NSURLErrorTimedOut = -1001;
inline constexpr std::int64_t NSURLErrorCannotFindHost = -1003;
inline constexpr std::int64_t NSURLErrorNotConnectedToInternet = -1009;

} // namespace zd
