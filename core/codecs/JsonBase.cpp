#include "core/codecs/JsonBase.h"

#include "platform/foundation/Log.h"

namespace zd {

const char* const JSONErrorDomain = "org.quenlatar.JSON.ErrorDomain";

void JsonBase::addErrorWithCode(JSONErrorCode code, std::string description) {
    // Broken \u escapes don't end a parse, so a text could record them
    // without end; every entry links to the one before it, and a chain as
    // long as the text would exhaust the stack when let go of. Past this
    // many entries they are no longer recorded. Entries of failures stay:
    // there are at most a few per level of nesting, which is bounded.
    if (code == JSONErrorCode::BadUnicode && errorTrace_.size() >= kMaxRecoverableTrace) return;
    Error error = Error::withDescription(JSONErrorDomain, static_cast<std::int64_t>(code), std::move(description));
    if (!errorTrace_.empty()) error.setUnderlyingError(errorTrace_.back());
    errorTrace_.push_back(std::move(error));
}

bool JsonBase::enterContainer() {
    ++depth_;
    std::uint32_t limit = maxDepth_ == 0 || maxDepth_ > kDepthCeiling ? kDepthCeiling : maxDepth_;
    if (depth_ > limit) {
        addErrorWithCode(JSONErrorCode::TooDeep, "Nested too deep");
        return false;
    }
    return true;
}

std::string JsonBase::describeErrorTrace(const std::vector<Error>& trace) {
    std::string text = "(";
    for (size_t i = 0; i < trace.size(); ++i) {
        if (i > 0) text += ", ";
        text += format("%lld: %s", static_cast<long long>(trace[i].code()), trace[i].localizedDescription().c_str());
    }
    return text + ")";
}

} // namespace zd
