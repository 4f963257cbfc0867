// LTURLSelector: one link of a dotted property chain in a generator pattern
// ("(author.userID)" reads author, then its userID), formatted as URL text.
#pragma once

#include "lattice/navigator/LTURLArgumentType.h"
#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class LTURLSelector : public Object {
public:
    explicit LTURLSelector(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const Ref<LTURLSelector>& next() const { return next_; }
    void setNext(Ref<LTURLSelector> next) { next_ = std::move(next); }

    // Reads the chain on the object and formats the last value by kind (None
    // takes the kind the property was exported with). Objects without the
    // property, and a chain broken by a missing object, give "".
    std::string perform(const Ref<Object>& object, LTURLArgumentType returnType) const;

private:
    std::string name_;
    Ref<LTURLSelector> next_;
};

} // namespace zd
