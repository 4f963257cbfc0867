#include "charts/CHLineCap.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "platform/graphics/CGContext.h"

#include <cmath>

namespace zd {

namespace {

const bool registered = (NSCoder::registerClass("CHLineCap", [](NSCoder& coder) -> Ref<Object> {
                             return CHLineCap::initWithCoder(coder);
                         }),
                         true);

void polygon(CGPath& path, std::initializer_list<std::pair<float, float>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        if (first) path.moveToPoint(x, y);
        else path.addLineToPoint(x, y);
        first = false;
    }
}

void segment(CGPath& path, float x1, float y1, float x2, float y2) {
    path.moveToPoint(x1, y1);
    path.addLineToPoint(x2, y2);
}

} // namespace

CGPath CHScaledCustomPath(const CGPath& custom, float halfWidth, float halfHeight) {
    CGPath path;
    CGRect box = custom.boundingBox();
    if (CGRectIsNull(box) || box.size.width == 0 || box.size.height == 0) return path;
    float sx = 2 * halfWidth / float(box.size.width), sy = 2 * halfHeight / float(box.size.height);
    CGAffineTransform m = CGAffineTransformMake(sx, 0, 0, sy, -halfWidth, -halfHeight);
    path.addPath(custom, &m);
    return path;
}

CHLineCap::CHLineCap() : lineStyle_(CHLineStyle::lineStyle()) { (void)registered; }

Ref<CHLineCap> CHLineCap::withType(int type) {
    auto cap = make<CHLineCap>();
    cap->lineCapType_ = type;
    return cap;
}

Ref<CHLineCap> CHLineCap::lineCap() { return withType(CHLineCapTypeNone); }
Ref<CHLineCap> CHLineCap::openArrowPlotLineCap() { return withType(CHLineCapTypeOpenArrow); }
Ref<CHLineCap> CHLineCap::solidArrowPlotLineCap() { return withType(CHLineCapTypeSolidArrow); }
Ref<CHLineCap> CHLineCap::sweptArrowPlotLineCap() { return withType(CHLineCapTypeSweptArrow); }
Ref<CHLineCap> CHLineCap::rectanglePlotLineCap() { return withType(CHLineCapTypeRectangle); }
Ref<CHLineCap> CHLineCap::ellipsePlotLineCap() { return withType(CHLineCapTypeEllipse); }
Ref<CHLineCap> CHLineCap::diamondPlotLineCap() { return withType(CHLineCapTypeDiamond); }
Ref<CHLineCap> CHLineCap::pentagonPlotLineCap() { return withType(CHLineCapTypePentagon); }
Ref<CHLineCap> CHLineCap::hexagonPlotLineCap() { return withType(CHLineCapTypeHexagon); }
Ref<CHLineCap> CHLineCap::barPlotLineCap() { return withType(CHLineCapTypeBar); }
Ref<CHLineCap> CHLineCap::crossPlotLineCap() { return withType(CHLineCapTypeCross); }
Ref<CHLineCap> CHLineCap::snowPlotLineCap() { return withType(CHLineCapTypeSnow); }

Ref<CHLineCap> CHLineCap::customLineCapWithPath(const CGPath& path) {
    auto cap = withType(CHLineCapTypeCustom);
    cap->customLineCapPath_ = path;
    return cap;
}

void CHLineCap::setSize(CGSize size) {
    if (size == size_) return;
    size_ = size;
    cachedLineCapPath_.reset();
}

void CHLineCap::setLineCapType(int type) {
    if (type == lineCapType_) return;
    lineCapType_ = type;
    cachedLineCapPath_.reset();
}

void CHLineCap::setCustomLineCapPath(std::optional<CGPath> path) {
    if (path == customLineCapPath_) return;
    customLineCapPath_ = std::move(path);
    cachedLineCapPath_.reset();
}

const CGPath& CHLineCap::cachedLineCapPath() const {
    if (!cachedLineCapPath_) cachedLineCapPath_ = newLineCapPath();
    return *cachedLineCapPath_;
}

CGPath CHLineCap::newLineCapPath() const {
    // Single precision, as the chart's geometry.
    float width = float(size_.width), height = float(size_.height);
    float hw = width / 2, hh = height / 2;
    CGPath path;
    switch (lineCapType_) {
    case CHLineCapTypeOpenArrow: polygon(path, {{-hw, -hh}, {0, 0}, {hw, -hh}}); break;
    case CHLineCapTypeSolidArrow:
        polygon(path, {{-hw, -hh}, {0, 0}, {hw, -hh}});
        path.closeSubpath();
        break;
    case CHLineCapTypeSweptArrow:
        polygon(path, {{-hw, -hh}, {0, 0}, {hw, -hh}, {0, -0.375f * height}});
        path.closeSubpath();
        break;
    case CHLineCapTypeRectangle: path.addRect(CGRectMake(-hw, -hh, width, height)); break;
    case CHLineCapTypeEllipse: path.addEllipseInRect(CGRectMake(-hw, -hh, width, height)); break;
    case CHLineCapTypeDiamond:
        polygon(path, {{0, hh}, {hw, 0}, {0, -hh}, {-hw, 0}});
        path.closeSubpath();
        break;
    case CHLineCapTypePentagon:
        polygon(path, {{0, hh},
                       {0.95105654f * hw, 0.309017f * hh},
                       {0.58778524f * hw, -0.809017f * hh},
                       {-0.58778524f * hw, -0.809017f * hh},
                       {-0.95105654f * hw, 0.309017f * hh}});
        path.closeSubpath();
        break;
    case CHLineCapTypeHexagon: {
        float e = 0.8660254f * hw;
        polygon(path, {{0, hh}, {e, hh / 2}, {e, -hh / 2}, {0, -hh}, {-e, -hh / 2}, {-e, hh / 2}});
        path.closeSubpath();
        break;
    }
    case CHLineCapTypeBar: segment(path, hw, 0, -hw, 0); break;
    case CHLineCapTypeCross:
        segment(path, -hw, hh, hw, -hh);
        segment(path, hw, hh, -hw, -hh);
        break;
    case CHLineCapTypeSnow: {
        float e = 0.8660254f * hw;
        segment(path, 0, hh, 0, -hh);
        segment(path, e, -hh / 2, -e, hh / 2);
        segment(path, -e, -hh / 2, e, hh / 2);
        break;
    }
    case CHLineCapTypeCustom:
        if (customLineCapPath_) path = CHScaledCustomPath(*customLineCapPath_, hw, hh);
        break;
    default: break;
    }
    return path;
}

void CHLineCap::renderAsVectorInContext(CGContext& context, CGPoint point, CGPoint direction) const {
    const CGPath& path = cachedLineCapPath();
    bool closed = false, open = false;
    switch (lineCapType_) {
    case CHLineCapTypeSolidArrow: case CHLineCapTypeSweptArrow: case CHLineCapTypeRectangle:
    case CHLineCapTypeEllipse: case CHLineCapTypeDiamond: case CHLineCapTypePentagon:
    case CHLineCapTypeHexagon: case CHLineCapTypeCustom: closed = true; break;
    case CHLineCapTypeOpenArrow: case CHLineCapTypeBar: case CHLineCapTypeCross: case CHLineCapTypeSnow: open = true; break;
    default: return;
    }
    const CHFill* fill = closed ? fill_.get() : nullptr;
    const CHLineStyle* style = (closed || open) ? lineStyle_.get() : nullptr;
    if (!fill && !style) return;
    // A custom outline that could not be scaled draws nothing at all.
    if (lineCapType_ == CHLineCapTypeCustom && path.isEmpty() && customLineCapPath_) return;
    float hw = float(size_.width) / 2, hh = float(size_.height) / 2;

    context.saveGState();
    context.translateCTM(point.x, point.y);
    context.rotateCTM(std::atan2(float(direction.y), float(direction.x)) - 1.5707964f);
    if (fill) {
        context.saveGState();
        if (!path.isEmpty()) {
            context.beginPath();
            context.addPath(path);
            if (usesEvenOddClipRule_) context.eoClip();
            else context.clip();
        }
        fill->fillRect(CGRectMake(-hw, -hh, size_.width, size_.height), context);
        context.restoreGState();
    }
    if (style) {
        style->setLineStyleInContext(context);
        context.beginPath();
        context.addPath(path);
        context.strokePath();
    }
    context.restoreGState();
}

Ref<CHLineCap> CHLineCap::copy() const {
    auto cap = make<CHLineCap>();
    cap->setSize(size_);
    cap->setLineCapType(lineCapType_);
    cap->setUsesEvenOddClipRule(usesEvenOddClipRule_);
    cap->setLineStyle(lineStyle_ ? Ref<CHLineStyle>(lineStyle_->copy()) : nullptr);
    cap->setFill(fill_ ? fill_->copy() : nullptr);
    cap->setCustomLineCapPath(customLineCapPath_);
    return cap;
}

void CHLineCap::encodeWithCoder(NSCoder& coder) const {
    encodeCHSize(coder, size_, "CHLineCap.size");
    coder.encodeInteger(lineCapType_, "CHLineCap.lineCapType");
    coder.encodeObject(lineStyle_, "CHLineCap.lineStyle");
    coder.encodeObject(fill_, "CHLineCap.fill");
    if (customLineCapPath_) encodeCGPath(coder, *customLineCapPath_, "CHLineCap.customLineCapPath");
    coder.encodeBool(usesEvenOddClipRule_, "CHLineCap.usesEvenOddClipRule");
}

Ref<CHLineCap> CHLineCap::initWithCoder(NSCoder& coder) {
    auto cap = make<CHLineCap>();
    cap->size_ = decodeCHSizeForKey(coder, "CHLineCap.size");
    cap->lineCapType_ = static_cast<int>(coder.decodeInteger("CHLineCap.lineCapType"));
    cap->lineStyle_ = coder.decodeObjectOfClass<CHLineStyle>("CHLineCap.lineStyle");
    cap->fill_ = coder.decodeObjectOfClass<CHFill>("CHLineCap.fill");
    if (coder.containsValueForKey("CHLineCap.customLineCapPath.count"))
        cap->customLineCapPath_ = newCGPathDecodeForKey(coder, "CHLineCap.customLineCapPath");
    cap->usesEvenOddClipRule_ = coder.decodeBool("CHLineCap.usesEvenOddClipRule");
    return cap;
}

} // namespace zd
