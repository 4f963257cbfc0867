// JSONCodec: one parser and one writer behind a single object.
//
// For callers that keep a codec around (the social-network client does) and
// want the failure as an Error: on a failed call the facade keeps its own
// copy of the component's trace, and the forms with an error argument hand
// out the trace's last (outermost) entry. maxDepth applies to both halves.
#pragma once

#include "core/codecs/JsonBase.h"
#include "core/codecs/JsonParser.h"
#include "core/codecs/JsonWriter.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class JSONCodec : public JsonBase {
public:
    JSONCodec();

    std::optional<Value> objectWithString(std::optional<std::string_view> text);
    std::optional<std::string> stringWithObject(const Value& value);

    // Scalars at the top level only with allowScalar. On failure *error (when
    // given) receives the last error of the trace.
    std::optional<Value> objectWithString(std::optional<std::string_view> text, bool allowScalar,
                                          std::optional<Error>* error);
    std::optional<std::string> stringWithObject(const Value& value, bool allowScalar, std::optional<Error>* error);

    std::optional<Value> fragmentWithString(std::optional<std::string_view> text, std::optional<Error>* error);
    std::optional<std::string> stringWithFragment(const Value& value, std::optional<Error>* error);
    std::optional<Value> objectWithString(std::optional<std::string_view> text, std::optional<Error>* error);
    std::optional<std::string> stringWithObject(const Value& value, std::optional<Error>* error);

    std::uint32_t maxDepth() const override { return jsonParser_.maxDepth(); }
    void setMaxDepth(std::uint32_t maxDepth) override;

    bool humanReadable() const { return jsonWriter_.humanReadable(); }
    void setHumanReadable(bool humanReadable) { jsonWriter_.setHumanReadable(humanReadable); }
    bool sortKeys() const { return jsonWriter_.sortKeys(); }
    void setSortKeys(bool sortKeys) { jsonWriter_.setSortKeys(sortKeys); }

private:
    template <typename Result> Result keepTrace(Result result, const JsonBase& component, std::optional<Error>* error);

    JsonParser jsonParser_;
    JsonWriter jsonWriter_;
};

} // namespace zd
