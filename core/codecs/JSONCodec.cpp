/*
 * Passes each call to the parser or the writer it owns and sends the outcome through keepTrace,
 * which copies the trace of a failure into the codec. The shorter forms with an error argument
 * only fix allowScalar and call the three-argument ones, where the choice between fragment and
 * object call is made.
 */
#include "core/codecs/JSONCodec.h"

namespace zd {

// Brings the base and both halves to one limit from the start; the members are already built when
// this body runs.
JSONCodec::JSONCodec() { setMaxDepth(kDefaultMaxDepth); }

void JSONCodec::setMaxDepth(std::uint32_t maxDepth) {
    JsonBase::setMaxDepth(maxDepth);
    jsonParser_.setMaxDepth(maxDepth);
    jsonWriter_.setMaxDepth(maxDepth);
}

// The component must be the one that just produced the result, since its trace is read here. A
// success changes neither errorTrace_ nor *error, so an earlier failure can still stand in both:
// judge a call by its result.
template <typename Result>
Result JSONCodec::keepTrace(Result result, const JsonBase& component, std::optional<Error>* error) {
    if (!result) {
        errorTrace_ = component.errorTrace();
        // Calling back() on an empty trace would be undefined, hence the check.
        if (error && !errorTrace_.empty()) *error = errorTrace_.back();
    }
    return result;
}

std::optional<Value> JSONCodec::objectWithString(std::optional<std::string_view> text) {
    return keepTrace(jsonParser_.objectWithString(text), jsonParser_, nullptr);
}

std::optional<std::string> JSONCodec::stringWithObject(const Value& value) {
    return keepTrace(jsonWriter_.stringWithObject(value), jsonWriter_, nullptr);
}

std::optional<Value> JSONCodec::objectWithString(std::optional<std::string_view> text, bool allowScalar,
                                                 std::optional<Error>* error) {
    auto result = allowScalar ? jsonParser_.fragmentWithString(text) : jsonParser_.objectWithString(text);
    return keepTrace(std::move(result), jsonParser_, error);
}

std::optional<std::string> JSONCodec::stringWithObject(const Value& value, bool allowScalar,
                                                       std::optional<Error>* error) {
    auto result = allowScalar ? jsonWriter_.stringWithFragment(value) : jsonWriter_.stringWithObject(value);
    return keepTrace(std::move(result), jsonWriter_, error);
}

std::optional<Value> JSONCodec::fragmentWithString(std::optional<std::string_view> text,
                                                   std::optional<Error>* error) {
    // With true, a text of 12 is parsed as a scalar; the object form below passes false and
    // refuses it.
    return objectWithString(text, true, error);
}

std::optional<std::string> JSONCodec::stringWithFragment(const Value& value, std::optional<Error>* error) {
    return stringWithObject(value, true, error);
}

std::optional<Value> JSONCodec::objectWithString(std::optional<std::string_view> text,
                                                 std::optional<Error>* error) {
    return objectWithString(text, false, error);
}

std::optional<std::string> JSONCodec::stringWithObject(const Value& value, std::optional<Error>* error) {
    return stringWithObject(value, false, error);
}

} // namespace zd
