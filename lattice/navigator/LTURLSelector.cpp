/*
 * Reads an exported property, or a chain of them, and turns the final value into URL text. Each
 * link hands the object it read to the next, and the last one formats by the property's kind.
 */
#include "lattice/navigator/LTURLSelector.h"

#include "lattice/navigator/LTURLExports.h"
#include "platform/foundation/Log.h"

namespace zd {

namespace {

std::string formatValue(const Value& value, LTURLArgumentType type) {
    switch (type) {
    case LTURLArgumentType::None: return {};
    case LTURLArgumentType::Bool:
    case LTURLArgumentType::Integer: return format("%d", value.intValue());
    case LTURLArgumentType::LongLong: return format("%lld", static_cast<long long>(value.integerValue()));
    // Six decimals are written, so 1.5 becomes "1.500000".
    case LTURLArgumentType::Float:
    case LTURLArgumentType::Double: return format("%f", value.doubleValue());
    case LTURLArgumentType::Object: break;
    }
    if (value.isArray() || value.isDictionary()) return value.description();
    return value.stringValue();
}

} // namespace

std::string LTURLSelector::perform(const Ref<Object>& object, LTURLArgumentType returnType) const {
    std::optional<LTURLExports::PropertyValue> result = LTURLExports::shared().readProperty(object, name_);
    if (!result) return {};
    if (next_) {
        // Only an object can carry the chain on; a plain value in the middle ends it with empty
        // text.
        const Ref<Object>* inner = std::get_if<Ref<Object>>(&*result);
        return inner ? next_->perform(*inner, returnType) : std::string();
    }
    // The kind is looked up on the class of the object in hand, which for a chain is the last one
    // reached.
    if (returnType == LTURLArgumentType::None)
        returnType = LTURLArgumentTypeForProperty(LTURLExports::shared().classNameOf(*object), name_);
    const Value* value = std::get_if<Value>(&*result);
    return value ? formatValue(*value, returnType) : std::string();
}

} // namespace zd
