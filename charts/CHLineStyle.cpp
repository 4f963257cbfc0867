/*
 * Applies a line's stroke settings to a drawing context, and copies, compares and archives them.
 * Copies of both kinds go through copyInto, while decoding fills a mutable style through its
 * setters and then copies it to the immutable class. The list of properties is repeated in
 * copying, comparing, encoding and decoding, so a new property has to be added in all four.
 */
#include "charts/CHLineStyle.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "platform/graphics/CGContext.h"

namespace zd {

namespace {

const bool registered = [] {
    NSCoder::registerClass("CHLineStyle", [](NSCoder& coder) -> Ref<Object> { return CHLineStyle::initWithCoder(coder); });
    // Both classes write the same keys, so a mutable style is decoded as an immutable one and then
    // copied back to the mutable class its archive names.
    NSCoder::registerClass("CHMutableLineStyle", [](NSCoder& coder) -> Ref<Object> {
        return CHLineStyle::initWithCoder(coder)->mutableCopy();
    });
    return true;
}();

} // namespace

CHLineStyle::CHLineStyle() : lineColor_(CHColor::blackColor()) { (void)registered; }

Ref<CHLineStyle> CHLineStyle::lineStyle() { return make<CHLineStyle>(); }

void CHLineStyle::setLineStyleInContext(CGContext& context) const {
    context.setLineCap(static_cast<CGLineCap>(lineCap_));
    context.setLineJoin(static_cast<CGLineJoin>(lineJoin_));
    context.setMiterLimit(miterLimit_);
    context.setLineWidth(lineWidth_);
    // The empty pattern is set explicitly, because a context keeps the dashes of an earlier stroke
    // and a solid line would otherwise come out dashed.
    if (!dashPattern_.empty())
        context.setLineDash(patternPhase_, dashPattern_);
    else
        context.setLineDash(0, {});
    if (lineColor_ && lineColor_->cgColor()) context.setStrokeColorWithColor(*lineColor_->cgColor());
}

void CHLineStyle::copyInto(CHLineStyle& target) const {
    target.lineCap_ = lineCap_;
    target.lineJoin_ = lineJoin_;
    target.miterLimit_ = miterLimit_;
    target.lineWidth_ = lineWidth_;
    target.dashPattern_ = dashPattern_;
    target.patternPhase_ = patternPhase_;
    // The colour is copied rather than shared with the source. A null must be assigned too, since
    // the constructor has already given the target black.
    target.lineColor_ = lineColor_ ? lineColor_->copy() : nullptr;
}

Ref<CHLineStyle> CHLineStyle::copy() const {
    auto style = make<CHLineStyle>();
    copyInto(*style);
    return style;
}

Ref<CHMutableLineStyle> CHLineStyle::mutableCopy() const {
    auto style = make<CHMutableLineStyle>();
    copyInto(*style);
    return style;
}

// Widths, phases and dashes are compared exactly, with no tolerance. The class is not compared, so
// a mutable style equals an immutable one with the same values, and null equals nothing.
bool CHLineStyle::isEqual(const CHLineStyle* other) const {
    return other && lineCap_ == other->lineCap_ && lineJoin_ == other->lineJoin_ && miterLimit_ == other->miterLimit_ &&
           lineWidth_ == other->lineWidth_ && dashPattern_ == other->dashPattern_ &&
           patternPhase_ == other->patternPhase_ && CHColorsEqual(lineColor_, other->lineColor_);
}

void CHLineStyle::encodeWithCoder(NSCoder& coder) const {
    coder.encodeInteger(lineCap_, "CHLineStyle.lineCap");
    coder.encodeInteger(lineJoin_, "CHLineStyle.lineJoin");
    encodeCGFloat(coder, miterLimit_, "CHLineStyle.miterLimit");
    encodeCGFloat(coder, lineWidth_, "CHLineStyle.lineWidth");
    if (!dashPattern_.empty()) {
        Array dashes;
        for (CGFloat d : dashPattern_) dashes.push_back(Value(static_cast<double>(d)));
        coder.encodeValue(dashes, "CHLineStyle.dashPattern");
    }
    encodeCGFloat(coder, patternPhase_, "CHLineStyle.patternPhase");
    coder.encodeObject(lineColor_, "CHLineStyle.lineColor");
}

Ref<CHLineStyle> CHLineStyle::initWithCoder(NSCoder& coder) {
    auto decoded = make<CHMutableLineStyle>();
    decoded->setLineCap(static_cast<int>(coder.decodeInteger("CHLineStyle.lineCap")));
    decoded->setLineJoin(static_cast<int>(coder.decodeInteger("CHLineStyle.lineJoin")));
    decoded->setMiterLimit(decodeCGFloatForKey(coder, "CHLineStyle.miterLimit"));
    decoded->setLineWidth(decodeCGFloatForKey(coder, "CHLineStyle.lineWidth"));
    std::vector<CGFloat> dashes;
    Value pattern = coder.decodeValue("CHLineStyle.dashPattern");
    for (const Value& d : pattern.array())
        if (d.isNumber()) dashes.push_back(d.doubleValue());
    decoded->setDashPattern(std::move(dashes));
    decoded->setPatternPhase(decodeCGFloatForKey(coder, "CHLineStyle.patternPhase"));
    decoded->setLineColor(coder.decodeObjectOfClass<CHColor>("CHLineStyle.lineColor"));
    return decoded->copy();
}

} // namespace zd
