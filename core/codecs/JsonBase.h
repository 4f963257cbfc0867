// JsonBase: what the JSON parser, writer and codec facade share.
//
// Each keeps the trace of the errors its last call recorded (innermost
// first, each entry linking to the one before it as its underlying error)
// and the nesting limit `maxDepth`. A failing call answers nothing and
// leaves its reasons in errorTrace() until the next call.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

// The domain of every error the codec records.
extern const char* const JSONErrorDomain;

enum class JSONErrorCode : std::int64_t {
    Unsupported = 1,      // a value that can't be written
    BadNumber = 2,
    BadStructure = 3,
    NotContainer = 4,     // the top level is neither an object nor an array
    ControlCharacter = 5, // a raw control byte inside a string
    BadUnicode = 6,       // a broken \u escape; recorded, the parse goes on
    TooDeep = 7,
    IllegalEscape = 8,
    TrailingComma = 9,
    TrailingGarbage = 10,
    UnexpectedEnd = 11,
    NoInput = 12,
    TooManyElements = 13, // more array elements than JsonParser::setMaxElements allows
};

class JsonBase : public Object {
public:
    static constexpr std::uint32_t kDefaultMaxDepth = 512;
    // Nesting is never allowed beyond this, whatever maxDepth says (0
    // included): the parser and writer recurse once per level, and a deeper
    // value would exhaust a thread's stack (sanitizer builds use about 3 KB
    // per level).
    static constexpr std::uint32_t kDepthCeiling = 1024;
    // Broken \u escapes (code 6) are recorded only while the trace is
    // shorter than this.
    static constexpr size_t kMaxRecoverableTrace = 256;

    JsonBase() = default;

    // How deep arrays and objects may nest; 0, or a value above the
    // ceiling, leaves the ceiling as the limit.
    virtual std::uint32_t maxDepth() const { return maxDepth_; }
    virtual void setMaxDepth(std::uint32_t maxDepth) { maxDepth_ = maxDepth; }

    const std::vector<Error>& errorTrace() const { return errorTrace_; }
    void addErrorWithCode(JSONErrorCode code, std::string description);
    void clearErrorTrace() { errorTrace_.clear(); }

    // The trace as one line for a log.
    static std::string describeErrorTrace(const std::vector<Error>& trace);

protected:
    // Opens one level of nesting; records code 7 and answers false when that
    // goes beyond the limit.
    bool enterContainer();
    void leaveContainer() { --depth_; }

    std::vector<Error> errorTrace_;
    std::uint32_t depth_ = 0;

private:
    std::uint32_t maxDepth_ = kDefaultMaxDepth;
};

} // namespace zd
