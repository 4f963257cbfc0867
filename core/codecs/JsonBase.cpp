#include "core/codecs/JsonBase.h"

#include "platform/foundation/Log.h"

namespace zd {

const char* const JSONErrorDomain = "org.quenlatar.JSON.ErrorDomain";

void JsonBase::addErrorWithCode(JSONErrorCode code, std::string description) {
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
