// AKJSONCodec: the ads' own JSON reader and writer.
//
// The ad script's parameters go out and its answers come back through this
// codec, which keeps its own error codes and texts (1-12, in
// kAKJSONErrorDomain): a failed call answers nullopt and hands out one
// error, whose underlying error is the inner failure where one caused it.
// Reading is strict about numbers, escapes and trailing commas, but takes
// members and elements that white space alone separates. Numbers become
// decimals keeping their text; a repeated key keeps its place and takes the
// last value. Writing escapes only the double quote, the backslash and the
// control characters, optionally indented and with sorted keys.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

inline constexpr const char* kAKJSONErrorDomain = "org.zendrel.ads.JSON.ErrorDomain";

class AKJSONCodec : public Object {
public:
    // Nesting never goes beyond this, whatever maxDepth says (0 included):
    // reading and writing recurse once per level.
    static constexpr std::uint32_t kDepthCeiling = 1024;

    // An object or an array at the top (code 4 otherwise).
    std::optional<Value> objectWithString(std::optional<std::string_view> text, std::optional<Error>* error = nullptr);
    // Any value at the top.
    std::optional<Value> fragmentWithString(std::optional<std::string_view> text, std::optional<Error>* error = nullptr);
    // nullopt text is the missing input of code 12.
    std::optional<Value> objectWithString(std::optional<std::string_view> text, bool allowScalar,
                                          std::optional<Error>* error);

    std::optional<std::string> stringWithObject(const Value& value, std::optional<Error>* error = nullptr);
    std::optional<std::string> stringWithFragment(const Value& value, std::optional<Error>* error = nullptr);
    std::optional<std::string> stringWithObject(const Value& value, bool allowScalar, std::optional<Error>* error);

    // 0 allows any depth up to kDepthCeiling.
    std::uint32_t maxDepth() const { return maxDepth_; }
    void setMaxDepth(std::uint32_t maxDepth) { maxDepth_ = maxDepth; }
    bool sortKeys() const { return sortKeys_; }
    void setSortKeys(bool sortKeys) { sortKeys_ = sortKeys; }
    bool humanReadable() const { return humanReadable_; }
    void setHumanReadable(bool humanReadable) { humanReadable_ = humanReadable; }

private:
    class Reader;
    class Writer;

    bool humanReadable_ = false;
    bool sortKeys_ = false;
    std::uint32_t maxDepth_ = 512;
};

} // namespace zd
