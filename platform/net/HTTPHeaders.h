// HTTPHeaders: the header fields of one HTTP message.
//
// Fields keep the order and spelling they were added in; names compare
// without regard to case, as HTTP says. set() replaces every field of that
// name, add() appends another. value() joins repeated fields with ", ",
// except "Set-Cookie", whose values can contain commas and must each be read
// on their own through values().
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {

class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaders() = default;
    HTTPHeaders(std::initializer_list<Field> fields);

    void set(std::string_view name, std::string value);
    void add(std::string name, std::string value);
    // Removes every field of that name; answers whether one was there.
    bool remove(std::string_view name);
    void clear() { fields_.clear(); }

    bool contains(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
    // The value, or "" when absent.
    std::string operator[](std::string_view name) const { return value(name).value_or(std::string()); }
    std::vector<std::string> values(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }

    // A dictionary from each name (first spelling) to its joined value; for
    // logs and for callers that keep headers as a Value.
    Value dictionary() const;
    static HTTPHeaders fromDictionary(const Value& dictionary);

    friend bool operator==(const HTTPHeaders&, const HTTPHeaders&) = default;

private:
    std::vector<Field> fields_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace zd
