/*
 * Blends a sorted list of colour stops and paints the result through the platform's shadings. A
 * position goes to evaluateStops, which finds the stops around it, blends them in RGBA or HSV and
 * returns a premultiplied colour; shadingFunction and newColorAtPosition divide the alpha back
 * out. Filling saves the graphics state, clips, builds an axial or radial shading, draws it and
 * restores the state. Stops enter the list through addElement alone, which keeps the ascending
 * order that evaluation depends on.
 */
#include "charts/CHGradient.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "charts/CHColorSpace.h"
#include "charts/CHExceptions.h"
#include "charts/CHUtilities.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"

#include <cmath>
#include <limits>

namespace zd {

namespace {

const bool registered = (NSCoder::registerClass("CHGradient", [](NSCoder& coder) -> Ref<Object> {
                             return CHGradient::initWithCoder(coder);
                         }),
                         true);

using Stops = std::vector<CHGradientElement>;
using Colour = std::array<CGFloat, 4>;

Colour rgba(const CHRGBAColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

// Hue, saturation and value in place of red, green and blue; alpha stays.
void toHSV(Colour& c) {
    CGFloat r = c[0], g = c[1], b = c[2];
    CGFloat max = std::max({r, g, b}), min = std::min({r, g, b});
    CGFloat hue;
    // The largest channel picks the base hue: red 0, green 120, blue 240. (1, 0.5, 0) gives 60 ×
    // 0.5 = 30; (1, 0, 0.5) gives −30, which adding 360 turns into 330, so hues never come out
    // negative.
    if (max == r) {
        hue = 60 * (g - b) / (max - min);
        if (g < b) hue += 360;
    } else if (max == g) {
        hue = 60 * (b - r) / (max - min) + 120;
    } else {
        hue = 60 * (r - g) / (max - min) + 240;
    }
    c[0] = hue;  // NaN for greys: 0 ÷ 0
    c[1] = max == 0 ? 0 : 1 - min / max;
    c[2] = max;
}

// Folds the hue back below 360, so the raised hues evaluateStops produces are fine. Hue 275 with
// saturation and value 1 gives h ≈ 4.58, sector 4, f ≈ 0.58 and so about (0.58, 0, 1).
void toRGB(Colour& c) {
    CGFloat hue = c[0], saturation = c[1], value = c[2];
    CGFloat h = std::fmod(hue, 360.0) / 60;
    int i = static_cast<int>(std::floor(h)) % 6;
    CGFloat f = h - i;
    CGFloat p = value * (1 - saturation), q = value * (1 - saturation * f), u = value * (1 - saturation * (1 - f));
    switch (i) {
    case 0: c[0] = value, c[1] = u, c[2] = p; break;
    case 1: c[0] = q, c[1] = value, c[2] = p; break;
    case 2: c[0] = p, c[1] = value, c[2] = u; break;
    case 3: c[0] = p, c[1] = q, c[2] = value; break;
    case 4: c[0] = u, c[1] = p, c[2] = value; break;
    case 5: c[0] = value, c[1] = p, c[2] = q; break;
    // A negative hue ends here: −30 gives h = −0.5 and i = −1, and the colour turns black.
    default: c[0] = c[1] = c[2] = 0; break;
    }
}

Colour interpolate(const Colour& s, const Colour& n, CGFloat t) {
    Colour out;
    for (int k = 0; k < 4; ++k) out[k] = s[k] + (n[k] - s[k]) * t;
    return out;
}

// Premultiplied colour of the stops at x, allocating nothing.
Colour evaluateStops(const Stops& stops, int mode, CGFloat x) {
    if (stops.empty()) return {1, 1, 1, 1};
    size_t s = 0;
    while (s + 1 < stops.size() && stops[s + 1].position < x) ++s;
    // s is the last stop strictly before x, or stop 0. With stops at 0, 0.5, 0.5 and 1, x = 0.5
    // gives s = 0 and n = 1, the first of the pair, while x = 0.51 gives s = 2 and n = 3; that
    // makes the sharp jump.
    size_t n = s + 1 < stops.size() ? s + 1 : s;
    Colour a = rgba(stops[s].color), b = rgba(stops[n].color);
    Colour out;
    bool chromatic = mode == CHChromaticBlendingMode || mode == CHInverseChromaticBlendingMode;
    if (chromatic) {
        toHSV(a);
        toHSV(b);
        // A grey has no hue, so it borrows the other stop's and the hue stays put during the
        // blend. For two greys 0 will do, since toRGB gives the same grey for any hue at
        // saturation 0. A NaN must not reach its conversion to int.
        if (std::isnan(a[0]) && std::isnan(b[0])) a[0] = b[0] = 0;
        else if (std::isnan(a[0])) a[0] = b[0];
        else if (std::isnan(b[0])) b[0] = a[0];
        // Chromatic blending makes the hue rise from a to b, inverse makes it fall. From 350 to
        // 10, b becomes 370 and halfway is 360, red, not 180, cyan. Inverse from 10 to 350 lifts a
        // to 370 instead.
        if (mode == CHChromaticBlendingMode && a[0] > b[0]) b[0] += 360;
        if (mode == CHInverseChromaticBlendingMode && a[0] < b[0]) a[0] += 360;
    }
    // Positions outside the stops take the nearest end colour. The division is reached only with x
    // strictly between the two stops, so stops that share a position never cause a zero divisor.
    if (x <= stops[s].position)
        out = a;
    else if (x >= stops[n].position)
        out = b;
    else
        out = interpolate(a, b, (x - stops[s].position) / (stops[n].position - stops[s].position));
    // Must come before the alpha is multiplied in, which is meant for red, green and blue, not for
    // hue and saturation.
    if (chromatic) toRGB(out);
    for (int k = 0; k < 3; ++k) out[k] *= out[3];
    return out;
}

// Half-transparent white comes in as (0.5, 0.5, 0.5, 0.5) and leaves as (1, 1, 1, 0.5). At alpha 0
// the premultiplied channels are already 0 and are left so, avoiding 0 ÷ 0.
Colour unpremultiply(Colour c) {
    if (c[3] != 0)
        for (int k = 0; k < 3; ++k) c[k] /= c[3];
    return c;
}

// The platform's shading functions take straight colours.
Ref<CGFunction> shadingFunction(std::shared_ptr<const Stops> stops, int mode,
                                std::function<CGFloat(CGFloat)> remap = {}) {
    // The lambda co-owns the stop list, so it can outlive the gradient. The blending mode is
    // copied: a later setBlendingMode does not reach a shading already made, while an added stop
    // does.
    return make<CGFunction>(0, 1, [stops = std::move(stops), mode, remap = std::move(remap)](CGFloat x, CGFloat* out) {
        Colour c = unpremultiply(evaluateStops(*stops, mode, remap ? remap(x) : x));
        for (int k = 0; k < 4; ++k) out[k] = c[k];
    });
}

Ref<CHGradient> twoStops(CHRGBAColor a, CHRGBAColor b) {
    auto g = make<CHGradient>();
    g->addElement({a, 0});
    g->addElement({b, 1});
    return g;
}

CHRGBAColor rgb(float r, float g, float b) { return {r, g, b, 1}; }
CHRGBAColor grey(float v) { return {v, v, v, 1}; }

// b and c share position 0.5 and keep the order they are added in, so the colour runs from a to b,
// jumps to c and runs on to d. Swapping those two calls would change the gradient.
Ref<CHGradient> fourStops(CHRGBAColor a, CHRGBAColor b, CHRGBAColor c, CHRGBAColor d) {
    auto g = make<CHGradient>();
    g->addElement({a, 0});
    g->addElement({b, 0.5});
    g->addElement({c, 0.5});
    g->addElement({d, 1});
    return g;
}

bool sameElement(const CHGradientElement& a, const CHGradientElement& b) {
    return a.color == b.color && a.position == b.position;
}

} // namespace

CHGradient::CHGradient()
    : elements_(std::make_shared<Stops>()), colorspace_(CHColorSpace::genericRGBSpace()) {
    (void)registered;
}

Ref<CHGradient> CHGradient::gradientWithBeginningColor(const Ref<CHColor>& begin, const Ref<CHColor>& end) {
    return gradientWithBeginningColor(begin, end, 0, 1);
}

Ref<CHGradient> CHGradient::gradientWithBeginningColor(const Ref<CHColor>& begin, const Ref<CHColor>& end,
                                                       CGFloat beginningPosition, CGFloat endingPosition) {
    auto gradient = make<CHGradient>();
    // A null colour counts as transparent black.
    auto components = [](const Ref<CHColor>& c) {
        return c && c->cgColor() ? CHRGBAColorFromCGColor(*c->cgColor()) : CHRGBAColor{};
    };
    gradient->addElement({components(begin), beginningPosition});
    gradient->addElement({components(end), endingPosition});
    return gradient;
}

Ref<CHGradient> CHGradient::aquaSelectedGradient() {
    return fourStops(rgb(0.58f, 0.86f, 0.98f), rgb(0.42f, 0.68f, 0.90f), rgb(0.64f, 0.80f, 0.94f), rgb(0.56f, 0.70f, 0.90f));
}
Ref<CHGradient> CHGradient::aquaNormalGradient() { return fourStops(grey(0.95f), grey(0.83f), grey(0.95f), grey(0.92f)); }
Ref<CHGradient> CHGradient::aquaPressedGradient() { return fourStops(grey(0.80f), grey(0.64f), grey(0.80f), grey(0.77f)); }
Ref<CHGradient> CHGradient::unifiedSelectedGradient() { return twoStops(grey(0.85f), grey(0.95f)); }
Ref<CHGradient> CHGradient::unifiedNormalGradient() { return twoStops(grey(0.75f), grey(0.90f)); }
Ref<CHGradient> CHGradient::unifiedPressedGradient() { return twoStops(grey(0.60f), grey(0.75f)); }
Ref<CHGradient> CHGradient::unifiedDarkGradient() { return twoStops(grey(0.68f), grey(0.83f)); }
Ref<CHGradient> CHGradient::sourceListSelectedGradient() { return twoStops(rgb(0.06f, 0.37f, 0.85f), rgb(0.30f, 0.60f, 0.92f)); }
Ref<CHGradient> CHGradient::sourceListUnselectedGradient() { return twoStops(grey(0.43f), grey(0.60f)); }

Ref<CHGradient> CHGradient::rainbowGradient() {
    // The second colour has hue 60 × 0.54 + 240 = 272.4, so chromatic blending climbs from red
    // through yellow, green and blue. A linear blend would show only reds and purples.
    auto g = twoStops(rgb(1, 0, 0), rgb(0.54f, 0, 1));
    g->setBlendingMode(CHChromaticBlendingMode);
    return g;
}

Ref<CHGradient> CHGradient::hydrogenSpectrumGradient() {
    struct Line {
        float hue, position, halfWidth;
    } lines[] = {{22, 0.145f, 0.01f}, {200, 0.71f, 0.008f}, {253, 0.885f, 0.005f}, {275, 0.965f, 0.003f}};
    auto g = make<CHGradient>();
    auto stop = [&](float hue, float value, float position) {
        Colour c = {hue, 1, value, 1};
        toRGB(c);
        g->addElement({{c[0], c[1], c[2], 1}, position});
    };
    for (const Line& line : lines) {
        // Each line becomes a dark, a bright and a dark stop; the first gives hue 20.2 at 0.135,
        // 22 at 0.145 and 23.8 at 0.155. At value 0 instead of 0.001 the dark stops would be pure
        // black, whose hue toHSV returns as NaN. Hues rise along the whole list, so chromatic
        // blending never wraps.
        stop(line.hue - line.halfWidth * 180, 0.001f, line.position - line.halfWidth);
        stop(line.hue, 1.0f, line.position);
        stop(line.hue + line.halfWidth * 180, 0.001f, line.position + line.halfWidth);
    }
    g->setBlendingMode(CHChromaticBlendingMode);
    return g;
}

void CHGradient::addElement(const CHGradientElement& element) {
    Stops& stops = *elements_;
    // After every stop at the same position, before the first one beyond it.
    auto at = std::find_if(stops.begin(), stops.end(),
                           [&](const CHGradientElement& e) { return e.position > element.position; });
    stops.insert(at, element);
}

CHGradientElement CHGradient::removeElementAtIndex(std::size_t index) {
    Stops& stops = *elements_;
    if (index >= stops.size()) return {{0, 0, 0, 0}, std::numeric_limits<CGFloat>::quiet_NaN()};
    CHGradientElement removed = stops[index];
    stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}

// Compares positions exactly and takes the first of several equal ones: at the jump of a fourStops
// gradient it removes b and leaves c. A NaN position matches nothing.
CHGradientElement CHGradient::removeElementAtPosition(CGFloat position) {
    Stops& stops = *elements_;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].position == position) return removeElementAtIndex(i);
    return {{0, 0, 0, 0}, std::numeric_limits<CGFloat>::quiet_NaN()};
}

const CHGradientElement* CHGradient::elementAtIndex(std::size_t index) const {
    return index < elements_->size() ? &(*elements_)[index] : nullptr;
}

// The copy gets a stop list of its own, so later edits to one gradient do not reach the other.
// Adding in list order preserves the order of stops that share a position.
Ref<CHGradient> CHGradient::copy() const {
    auto g = make<CHGradient>();
    for (const auto& e : *elements_) g->addElement(e);
    g->setBlendingMode(blendingMode_);
    g->angle_ = angle_;
    g->gradientType_ = gradientType_;
    return g;
}

Ref<CHGradient> CHGradient::gradientWithAlphaComponent(CGFloat alpha) const {
    auto g = make<CHGradient>();
    // Taken by value, so the receiver's stop is not touched. The new alpha replaces the old one
    // rather than scaling it: 0.5 on a stop at 0.2 gives 0.5.
    for (CHGradientElement e : *elements_) {
        e.color.alpha = alpha;
        g->addElement(e);
    }
    g->setBlendingMode(blendingMode_);
    g->angle_ = angle_;
    g->gradientType_ = gradientType_;
    return g;
}

Ref<CHGradient> CHGradient::gradientWithBlendingMode(int mode) const {
    auto g = copy();
    g->setBlendingMode(mode);
    return g;
}

Ref<CHGradient> CHGradient::addColorStop(const Ref<CHColor>& color, CGFloat position) const {
    auto g = copy();
    g->addElement({color && color->cgColor() ? CHRGBAColorFromCGColor(*color->cgColor()) : CHRGBAColor{}, position});
    return g;
}

Ref<CHGradient> CHGradient::removeColorStopAtPosition(CGFloat position) const {
    auto g = copy();
    // NaN is the removal's answer for no match; a stop that was found carries the position asked
    // for.
    if (std::isnan(g->removeElementAtPosition(position).position))
        CHRaise(NSRangeException,
                format("-[%s removeColorStopAtPosition:]: no such colorStop at position (%g)", "CHGradient", double(position)));
    return g;
}

Ref<CHGradient> CHGradient::removeColorStopAtIndex(std::size_t index) const {
    auto g = copy();
    if (std::isnan(g->removeElementAtIndex(index).position))
        CHRaise(NSRangeException, format("-[%s removeColorStopAtIndex:]: index (%i) beyond bounds", "CHGradient", int(index)));
    return g;
}

CGColor CHGradient::newColorStopAtIndex(std::size_t index) const {
    const CHGradientElement* e = elementAtIndex(index);
    if (!e) CHRaise(NSRangeException, format("-[%s colorStopAtIndex:]: index (%i) beyond bounds", "CHGradient", int(index)));
    return CGColor(colorspace_->cgColorSpace(), {e->color.red, e->color.green, e->color.blue, e->color.alpha});
}

std::array<CGFloat, 4> CHGradient::evaluate(CGFloat position) const {
    return evaluateStops(*elements_, blendingMode_, position);
}

CGColor CHGradient::newColorAtPosition(CGFloat position) const {
    Colour c = unpremultiply(evaluate(position));
    return CGColor(colorspace_->cgColorSpace(), {c[0], c[1], c[2], c[3]});
}

Ref<CGShading> CHGradient::newAxialGradientInRect(CGRect rect) const {
    // Single precision, as the chart's geometry.
    float minX = float(CGRectGetMinX(rect)), minY = float(CGRectGetMinY(rect));
    float maxX = float(CGRectGetMaxX(rect)), maxY = float(CGRectGetMaxY(rect));
    float width = float(CGRectGetWidth(rect)), height = float(CGRectGetHeight(rect));
    CGPoint start, end;
    float angle = float(angle_);
    if (angle == 0) {
        start = {minX, minY};
        end = {maxX, minY};
    } else if (angle == 90) {
        start = {minX, minY};
        end = {minX, maxY};
    } else {
        float theta = angle * 0.017453292f;
        float c = std::cos(theta), s = std::sin(theta);
        float length;
        // Both branches come to width × |cos| + height × |sin|, the rectangle's extent along the
        // axis, so the end colours fall on its corners. They split at 45 degrees so that neither
        // divides by a cosine near zero. A 100 by 50 rectangle at 45 degrees gives about 106.07.
        if (std::fabs(std::tan(theta)) <= 1) {
            length = width / std::fabs(c) + (height - width * std::fabs(std::tan(theta))) * std::fabs(s);
        } else {
            float phi = theta - 1.5707964f;
            length = height / std::fabs(std::cos(phi)) + (width - height * std::fabs(std::tan(phi))) * std::fabs(std::sin(phi));
        }
        float midX = float(CGRectGetMidX(rect)), midY = float(CGRectGetMidY(rect));
        float half = length / 2;
        // The axis is centred on the rectangle; in that example each end lies 37.5 from the middle
        // in x and in y. At 180 degrees c is −1, so the gradient starts at the right edge.
        start = {midX - half * c, midY - half * s};
        end = {midX + half * c, midY + half * s};
    }
    return CGShading::createAxial(colorspace_->cgColorSpace(), start, end, shadingFunction(elements_, blendingMode_),
                                  false, false);
}

Ref<CGShading> CHGradient::newRadialGradientInRect(CGRect rect, CGContext& context) const {
    CGFloat width = CGRectGetWidth(rect), height = CGRectGetHeight(rect);
    CGPoint centre;
    CGFloat radius;
    // The longer side sets the radius and the context is squeezed along the shorter one. Dividing
    // the centre by the ratio cancels the scaling: 200 by 100 at the origin gives ratio 0.5,
    // centre (100, 100) and radius 100, drawn as an ellipse around (100, 50).
    if (height <= width) {
        CGFloat ratio = height / width;
        context.scaleCTM(1, ratio);
        centre = {CGRectGetMidX(rect), CGRectGetMidY(rect) / ratio};
        radius = width / 2;
    } else {
        CGFloat ratio = width / height;
        context.scaleCTM(ratio, 1);
        centre = {CGRectGetMidX(rect) / ratio, CGRectGetMidY(rect)};
        radius = height / 2;
    }
    // The gradient runs from a circle of radius −1 to the outer one, so the
    // centre already shows position 1 ÷ (R + 1). The platform's circles start
    // at radius 0, so the positions are mapped to match.
    CGFloat r = radius;
    // With a radius of 99 the remap sends 0 to 0.01 and 1 to 1. The shading has to be drawn while
    // the scaling above is still in force.
    return CGShading::createRadial(colorspace_->cgColorSpace(), centre, 0, centre, radius,
                                   shadingFunction(elements_, blendingMode_,
                                                   [r](CGFloat u) { return (u * r + 1) / (r + 1); }),
                                   true, true);
}

void CHGradient::fillRect(CGRect rect, CGContext& context) const {
    context.saveGState();
    // Clip before building the shading: the radial one scales the context, after which rect would
    // describe a different area.
    context.clipToRect(rect);
    Ref<CGShading> shading;
    if (gradientType_ == CHGradientTypeAxial) shading = newAxialGradientInRect(rect);
    else if (gradientType_ == CHGradientTypeRadial) shading = newRadialGradientInRect(rect, context);
    if (shading) context.drawShading(*shading);
    context.restoreGState();
}

void CHGradient::fillPathInContext(CGContext& context) const {
    if (context.isPathEmpty()) return;
    context.saveGState();
    // Read before clip, which uses up the current path.
    CGRect bounds = context.getPathBoundingBox();
    context.clip();
    Ref<CGShading> shading;
    if (gradientType_ == CHGradientTypeAxial) shading = newAxialGradientInRect(bounds);
    else if (gradientType_ == CHGradientTypeRadial) shading = newRadialGradientInRect(bounds, context);
    if (shading) context.drawShading(*shading);
    context.restoreGState();
}

bool CHGradient::isEqual(const CHGradient* other) const {
    if (other == this) return true;
    if (!other) return false;
    // Angles are compared in the single precision that newAxialGradientInRect draws with, so a
    // difference too small for a float does not count.
    if (blendingMode_ != other->blendingMode_ || float(angle_) != float(other->angle_) ||
        gradientType_ != other->gradientType_ || elements_->size() != other->elements_->size())
        return false;
    for (std::size_t i = 0; i < elements_->size(); ++i)
        if (!sameElement((*elements_)[i], (*other->elements_)[i])) return false;
    return true;
}

std::uint32_t CHGradient::hash() const {
    if (elements_->empty()) return static_cast<std::uint32_t>(blendingMode_ + gradientType_);
    const CHRGBAColor& c = elements_->front().color;
    float sum = 0;
    sum += float(c.red) * 256.0f;
    sum += float(c.green) * 65536.0f;
    sum += float(c.blue) * 16777216.0f;
    sum += float(c.alpha) * 4294967296.0f;
    // This form of the test also turns away NaN. The ceiling keeps the cast in range, since
    // converting a float of 2^32 or more to 32 bits is undefined; an alpha of 1 alone already adds
    // 2^32.
    if (!(sum > 0)) return 0;
    if (sum >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(sum);
}

void CHGradient::encodeWithCoder(NSCoder& coder) const {
    if (!coder.allowsKeyedCoding()) CHRaise(NSInvalidArchiveOperationException, "Only supports NSKeyedArchiver coders");
    // Each stop is written without keys as red, green, blue, alpha, position, and initWithCoder
    // reads them back in that order, so the two must change together. Digits beyond single
    // precision are dropped.
    for (const auto& e : *elements_)
        for (CGFloat v : {e.color.red, e.color.green, e.color.blue, e.color.alpha, e.position})
            coder.encodeSequentialValue(Value(static_cast<double>(static_cast<float>(v))));
    coder.encodeInteger(static_cast<std::int64_t>(elements_->size()), "CHGradient.elementCount");
    coder.encodeInteger(blendingMode_, "CHGradient.blendingMode");
    encodeCGFloat(coder, angle_, "CHGradient.angle");
    coder.encodeInteger(gradientType_, "CHGradient.type");
}

Ref<CHGradient> CHGradient::initWithCoder(NSCoder& coder) {
    auto g = make<CHGradient>();
    g->gradientType_ = static_cast<int>(coder.decodeInteger("CHGradient.type"));
    g->angle_ = decodeCGFloatForKey(coder, "CHGradient.angle");
    g->setBlendingMode(static_cast<int>(coder.decodeInteger("CHGradient.blendingMode")));
    std::int64_t count = coder.decodeInteger("CHGradient.elementCount");
    // A negative count would skip the loop below and pass as a gradient without stops.
    if (count < 0) coder.failDecoding("gradient with a negative stop count");
    // Each stop is five sequential values; reading past the last refuses
    // the archive.
    for (std::int64_t i = 0; i < count; ++i) {
        float v[5];
        for (float& f : v) {
            Value value = coder.decodeSequentialValue();
            if (!value.isNumber()) coder.failDecoding("gradient stop that is not a number");
            f = static_cast<float>(value.doubleValue());
        }
        // addElement sorts again, so stops archived out of order still end up ascending.
        g->addElement({{v[0], v[1], v[2], v[3]}, v[4]});
    }
    return g;
}

} // namespace zd
