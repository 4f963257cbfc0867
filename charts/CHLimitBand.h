// CHLimitBand: a filled stripe over a data range, behind the plot area.
//
// An axis keeps a list of them (addBackgroundLimitBand); the XY axis fills
// each band's part of its visible range across the other coordinate's
// range. A band without a fill or a range draws nothing.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class CHFill;
class CHPlotRange;

class CHLimitBand : public Object, public NSCoding {
public:
    static Ref<CHLimitBand> limitBandWithRange(Ref<CHPlotRange> range, Ref<CHFill> fill) {
        return make<CHLimitBand>(std::move(range), std::move(fill));
    }
    CHLimitBand(Ref<CHPlotRange> range, Ref<CHFill> fill);

    const Ref<CHPlotRange>& range() const { return range_; }
    void setRange(Ref<CHPlotRange> range) { range_ = std::move(range); }
    const Ref<CHFill>& fill() const { return fill_; }
    void setFill(Ref<CHFill> fill) { fill_ = std::move(fill); }

    // Copies of the range and the fill.
    Ref<CHLimitBand> copy() const;
    std::string description() const;

    // Keyed: "CHLimitBand.range" and "CHLimitBand.fill"; sequential: the
    // range, then the fill.
    std::string classForCoder() const override { return "CHLimitBand"; }
    void encodeWithCoder(NSCoder& coder) const override;
    static Ref<CHLimitBand> initWithCoder(NSCoder& coder);

private:
    Ref<CHPlotRange> range_;
    Ref<CHFill> fill_;
};

} // namespace zd
