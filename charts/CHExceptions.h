// CHException: how the charting library reports misuse.
//
// Misuse of a chart class is a programming error, not a failure of
// operation; it raises an exception with the platform's name for the kind
// of error and a fixed reason, so a host can log it and tests can catch
// it. Parameter checks raise an internal-inconsistency exception whose
// reason is "Invalid parameter not satisfying: " and the failed condition.
#pragma once

#include <stdexcept>
#include <string>

namespace zd {

inline constexpr const char* CHExceptionName = "CHException";
inline constexpr const char* CHNumericDataException = "CHNumericDataException";
inline constexpr const char* NSGenericException = "NSGenericException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInvalidArchiveOperationException = "NSInvalidArchiveOperationException";
inline constexpr const char* NSRangeException = "NSRangeException";

class CHException : public std::runtime_error {
public:
    CHException(std::string name, std::string reason);
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

[[noreturn]] void CHRaise(std::string name, std::string reason);
// The platform's generic exception with a formatted reason.
[[noreturn]] void raiseGenericFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raises the internal-inconsistency exception for a failed parameter check.
[[noreturn]] void CHParameterAssertionFailed(const char* condition);

} // namespace zd

// The condition's text as written is the reason; `text` names it where the
// code's spelling differs from what callers are told.
#define CHParameterAssert(condition)                                          \
    do {                                                                      \
        if (!(condition)) ::zd::CHParameterAssertionFailed(#condition);       \
    } while (0)
#define CHParameterAssertText(condition, text)                                \
    do {                                                                      \
        if (!(condition)) ::zd::CHParameterAssertionFailed(text);             \
    } while (0)
