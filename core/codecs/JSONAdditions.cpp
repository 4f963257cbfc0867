/*
 * Runs one parse or write per call on a local parser or writer and hands its result on unchanged.
 * The strict pair goes through the object calls, the fragment pair through the fragment calls, and
 * a failure's trace is logged before the local object holding it is gone.
 */
#include "core/codecs/JSONAdditions.h"

#include "core/codecs/JsonParser.h"
#include "core/codecs/JsonWriter.h"
#include "platform/foundation/Log.h"

namespace zd {

std::optional<Value> JSONValue(std::string_view text) {
    JsonParser parser;
    std::optional<Value> value = parser.objectWithString(text);
    // The view need not end in a zero byte, so its length goes along for %.*s.
    if (!value)
        zlog("-JSONValue failed. Error trace is: %.*s %s", static_cast<int>(text.size()), text.data(),
             JsonBase::describeErrorTrace(parser.errorTrace()).c_str());
    return value;
}

std::optional<Value> JSONFragmentValue(std::string_view text) {
    JsonParser parser;
    std::optional<Value> value = parser.fragmentWithString(text);
    // This tests the optional, not the Value inside, so a parsed false is no failure.
    if (!value)
        zlog("-JSONFragmentValue failed. Error trace is: %s", JsonBase::describeErrorTrace(parser.errorTrace()).c_str());
    return value;
}

std::optional<std::string> JSONRepresentation(const Value& value) {
    JsonWriter writer;
    std::optional<std::string> json = writer.stringWithObject(value);
    if (!json)
        zlog("-JSONRepresentation failed. Error trace is: %s", JsonBase::describeErrorTrace(writer.errorTrace()).c_str());
    return json;
}

std::optional<std::string> JSONFragment(const Value& value) {
    JsonWriter writer;
    std::optional<std::string> json = writer.stringWithFragment(value);
    if (!json)
        zlog("-JSONFragment failed. Error trace is: %s", JsonBase::describeErrorTrace(writer.errorTrace()).c_str());
    return json;
}

} // namespace zd
