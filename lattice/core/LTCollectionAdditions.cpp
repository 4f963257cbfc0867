/*
 * Finds dictionaries in a list by one of their values and guards what is added, with
 * LTIsStringWithAnyText deciding what counts as text.
 */
#include "lattice/core/LTCollectionAdditions.h"

#include "lattice/core/LTCoreFunctions.h"

namespace zd {

// The answer points into the list itself, so use it before the list changes.
const Value* objectWithValue(const Array& list, const Value& value, std::string_view key) {
    for (const Value& element : list) {
        if (!element.isDictionary()) continue;
        const Value* found = element.dictionary().find(key);
        if (found && *found == value) return &element;
    }
    return nullptr;
}

void addNonEmptyString(Array& list, const Value& object) {
    if (LTIsStringWithAnyText(object)) list.push_back(object);
}

void setNonEmptyString(Dictionary& dictionary, const Value& object, std::string_view key) {
    // Otherwise an entry already under the key stays.
    if (LTIsStringWithAnyText(object)) dictionary.set(std::string(key), object);
}

} // namespace zd
