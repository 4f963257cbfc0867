// The kinds of value a URL pattern passes for a part of a URL, and how a
// parameter's or property's type code maps to one.
//
// A type code is one character per C type: "B" bool, "c" "i" "l" "s" and
// their unsigned capitals the integers, "q" "Q" 64-bit integers, "f" float,
// "d" double, anything else an object. Text from a URL is converted to the
// kind before it reaches an initialiser or a URL action.
#pragma once

#include <string_view>

namespace zd {

enum class LTURLArgumentType {
    None = 0,     // no parameter or property of this name
    Object = 1,   // the text itself
    Bool = 2,
    Integer = 3,
    LongLong = 4,
    Float = 5,
    Double = 6,
};

LTURLArgumentType LTConvertArgumentType(char typeCode);

// The kind of a property exported to URLs by the class or an ancestor
// (LTURLExports); None when neither has it.
LTURLArgumentType LTURLArgumentTypeForProperty(std::string_view className, std::string_view propertyName);

} // namespace zd
