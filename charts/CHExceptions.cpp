/*
 * Builds and throws the library's exceptions, with every raising helper ending in CHRaise.
 */
#include "charts/CHExceptions.h"

#include "platform/foundation/Log.h"

#include <cstdarg>

namespace zd {

// The base class is initialised first, so what() is composed as "name: reason" before the strings
// are moved into the members.
CHException::CHException(std::string name, std::string reason)
    : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}

void CHRaise(std::string name, std::string reason) { throw CHException(std::move(name), std::move(reason)); }

void raiseGenericFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string reason = formatv(format, args);
    // Must come before CHRaise, which throws and never returns here.
    va_end(args);
    CHRaise(NSGenericException, std::move(reason));
}

void CHParameterAssertionFailed(const char* condition) {
    CHRaise(NSInternalInconsistencyException, std::string("Invalid parameter not satisfying: ") + condition);
}

} // namespace zd
