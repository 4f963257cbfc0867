// JsonWriter: turns a Value into JSON text.
//
// Dictionaries are written in their own order, or by key with sortKeys;
// humanReadable puts each element on its own line, indented two spaces per
// level. Data and dates have no JSON form and make the call fail (code 1).
// Strings are written as they are, with only the double quote, the
// backslash and the control characters escaped; bytes that are no UTF-8
// are written as U+FFFD.
#pragma once

#include "core/codecs/JsonBase.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace zd {

class JsonWriter : public JsonBase {
public:
    // An object or an array; any other value is refused with code 4.
    std::optional<std::string> stringWithObject(const Value& value);
    // Any value the writer supports.
    std::optional<std::string> stringWithFragment(const Value& value);

    bool humanReadable() const { return humanReadable_; }
    void setHumanReadable(bool humanReadable) { humanReadable_ = humanReadable; }
    bool sortKeys() const { return sortKeys_; }
    void setSortKeys(bool sortKeys) { sortKeys_ = sortKeys; }

private:
    class Output;
    bool appendValue(const Value& value, Output& json);
    bool appendArray(const Array& array, Output& json);
    bool appendDictionary(const Dictionary& dictionary, Output& json);
    void appendString(std::string_view string, Output& json);
    void appendStringText(std::string_view string, Output& json);
    bool appendNumber(const Value& value, Output& json);
    void indent(Output& json) const;

    bool sortKeys_ = false;
    bool humanReadable_ = false;
};

} // namespace zd
