/*
 * Builds errors and their texts. The text for the user comes from the user-info dictionary, with a
 * generic sentence as fallback, while description() wraps it for logs and walks the chain of
 * underlying errors.
 */
#include "platform/foundation/Error.h"

#include "platform/foundation/Log.h"

namespace zd {

Error::Error(std::string domain, std::int64_t code, Value userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

Error Error::withDescription(std::string domain, std::int64_t code, std::string description) {
    Dictionary info;
    info.set(LocalizedDescriptionKey, std::move(description));
    return Error(std::move(domain), code, std::move(info));
}

std::string Error::localizedDescription() const {
    const Value& text = userInfo_[LocalizedDescriptionKey];
    if (text.isString()) return std::string(text.string());
    return format("The operation couldn't be completed. (%s error %lld.)", domain_.c_str(),
                  static_cast<long long>(code_));
}

std::string Error::localizedFailureReason() const { return userInfo_[LocalizedFailureReasonKey].stringValue(); }

Error& Error::setUnderlyingError(Error underlying) {
    // The shared error is const, so copies of this one can hold the same chain.
    underlying_ = std::make_shared<const Error>(std::move(underlying));
    return *this;
}

std::string Error::description() const {
    std::string text = format("%s %lld: %s", domain_.c_str(), static_cast<long long>(code_),
                              localizedDescription().c_str());
    // Recurses until an error has no cause, giving texts such as "A 1: x (B 2: y)".
    if (underlying_) text += " (" + underlying_->description() + ")";
    return text;
}

} // namespace zd
