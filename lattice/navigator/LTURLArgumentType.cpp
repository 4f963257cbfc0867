/*
 * Maps one-character type codes to the kinds of value that URL text is converted to. For a
 * property, the code is first looked up in LTURLExports through the class's ancestry.
 */
#include "lattice/navigator/LTURLArgumentType.h"

#include "lattice/navigator/LTURLExports.h"

namespace zd {

LTURLArgumentType LTConvertArgumentType(char typeCode) {
    switch (typeCode) {
    case 'B': return LTURLArgumentType::Bool;
    case 'c':
    case 'i':
    case 'l':
    case 's':
    case 'C':
    case 'I':
    case 'L':
    case 'S': return LTURLArgumentType::Integer;
    case 'q':
    case 'Q': return LTURLArgumentType::LongLong;
    case 'f': return LTURLArgumentType::Float;
    case 'd': return LTURLArgumentType::Double;
    // Unknown codes become Object, never None, so None from the function below always means that
    // no such property was found.
    default: return LTURLArgumentType::Object;
    }
}

LTURLArgumentType LTURLArgumentTypeForProperty(std::string_view className, std::string_view propertyName) {
    std::optional<char> typeCode = LTURLExports::shared().propertyTypeCode(className, propertyName);
    return typeCode ? LTConvertArgumentType(*typeCode) : LTURLArgumentType::None;
}

} // namespace zd
