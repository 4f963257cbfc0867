/*
 * Holds a range and a fill as a pair, and copies, describes and archives them. Archiving takes one
 * of two forms depending on the coder: by key, or as a sequence in which position alone tells the
 * range from the fill. Either member may be null in every operation here.
 */
#include "charts/CHLimitBand.h"

#include "charts/CHFill.h"
#include "charts/CHPlotRange.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cstdio>

namespace zd {

namespace {

// The comma expression runs the registration during static initialisation and leaves true as the
// value. The name matches what classForCoder returns.
const bool registered = (NSCoder::registerClass("CHLimitBand", [](NSCoder& coder) -> Ref<Object> {
                             return CHLimitBand::initWithCoder(coder);
                         }),
                         true);

// A sequential coder carries values, not objects: each object travels as
// its own keyed archive.
Value archived(const Ref<Object>& object) {
    // A null object still yields a value, so it keeps its place in the sequence and the next one
    // is not misread.
    return object ? NSKeyedArchiver::archivedValueWithRootObject(object) : Value();
}

template <typename T> Ref<T> unarchived(const Value& value) {
    return value.isNull() ? nullptr : cast<T>(NSKeyedUnarchiver::unarchiveObjectWithValue(value));
}

} // namespace

CHLimitBand::CHLimitBand(Ref<CHPlotRange> range, Ref<CHFill> fill) : range_(std::move(range)), fill_(std::move(fill)) {
    (void)registered;
}

Ref<CHLimitBand> CHLimitBand::copy() const {
    return make<CHLimitBand>(range_ ? range_->copy() : nullptr, fill_ ? fill_->copy() : nullptr);
}

std::string CHLimitBand::description() const {
    char head[48];
    std::snprintf(head, sizeof head, "<CHLimitBand %p>", static_cast<const void*>(this));
    // The head has its own angle brackets, so the text nests them: <<CHLimitBand 0x...> with
    // range: ... and fill: ...>.
    return std::string("<") + head + " with range: " + (range_ ? range_->description() : std::string("(null)")) +
           " and fill: " + (fill_ ? fill_->classForCoder() : std::string("(null)")) + ">";
}

void CHLimitBand::encodeWithCoder(NSCoder& coder) const {
    if (coder.allowsKeyedCoding()) {
        coder.encodeObject(range_, "CHLimitBand.range");
        coder.encodeObject(fill_, "CHLimitBand.fill");
    } else {
        coder.encodeSequentialValue(archived(range_));
        coder.encodeSequentialValue(archived(fill_));
    }
}

Ref<CHLimitBand> CHLimitBand::initWithCoder(NSCoder& coder) {
    if (coder.allowsKeyedCoding())
        return make<CHLimitBand>(coder.decodeObjectOfClass<CHPlotRange>("CHLimitBand.range"),
                                 coder.decodeObjectOfClass<CHFill>("CHLimitBand.fill"));
    // Read in separate statements because C++ leaves the evaluation order of function arguments
    // unspecified; as arguments, the fill could be read first. The keyed branch does not depend on
    // order.
    Ref<CHPlotRange> range = unarchived<CHPlotRange>(coder.decodeSequentialValue());
    Ref<CHFill> fill = unarchived<CHFill>(coder.decodeSequentialValue());
    return make<CHLimitBand>(std::move(range), std::move(fill));
}

} // namespace zd
