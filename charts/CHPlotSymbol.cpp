/*
 * Builds the outline of a plot marker and draws it either as vectors or through a cached
 * off-screen image. Both routes start from cachedSymbolPath, which builds the path on demand; the
 * fast route then has layerFor render the vector form once and fastDrawingRect work out where the
 * image goes. The caches are mutable, so const drawing calls fill them. Setters for size, kind,
 * shadow and custom outline empty both caches through dropCaches.
 */
#include "charts/CHPlotSymbol.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHShadow.h"
#include "charts/detail/CHShapes.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGLayer.h"

#include <cmath>

namespace zd {

using namespace detail;

namespace {

// The comma expression performs the registration during static initialization and then yields true
// as the constant's value.
const bool registered = (NSCoder::registerClass("CHPlotSymbol", [](NSCoder& coder) -> Ref<Object> {
                             return CHPlotSymbol::initWithCoder(coder);
                         }),
                         true);

enum class Paint { Nothing, StrokeOnly, FillAndStroke };

// The range tests depend on the order of CHPlotSymbolKind: Rectangle to Hexagon are 1 to 7, Cross
// to Snow are 8 to 11, Custom is 12. A new kind must be inserted in the matching run or get its
// own test. Zero and numbers outside the enum paint nothing.
Paint paintFor(int kind) {
    if (kind >= CHPlotSymbolKindRectangle && kind <= CHPlotSymbolKindHexagon) return Paint::FillAndStroke;
    if (kind == CHPlotSymbolKindCustom) return Paint::FillAndStroke;
    if (kind >= CHPlotSymbolKindCross && kind <= CHPlotSymbolKindSnow) return Paint::StrokeOnly;
    return Paint::Nothing;
}

} // namespace

CHPlotSymbol::CHPlotSymbol() : lineStyle_(CHLineStyle::lineStyle()) { (void)registered; }

Ref<CHPlotSymbol> CHPlotSymbol::withType(int type) {
    auto symbol = make<CHPlotSymbol>();
    symbol->setSymbolType(type);
    return symbol;
}

Ref<CHPlotSymbol> CHPlotSymbol::plotSymbol() { return withType(CHPlotSymbolKindNone); }
Ref<CHPlotSymbol> CHPlotSymbol::rectanglePlotSymbol() { return withType(CHPlotSymbolKindRectangle); }
Ref<CHPlotSymbol> CHPlotSymbol::ellipsePlotSymbol() { return withType(CHPlotSymbolKindEllipse); }
Ref<CHPlotSymbol> CHPlotSymbol::diamondPlotSymbol() { return withType(CHPlotSymbolKindDiamond); }
Ref<CHPlotSymbol> CHPlotSymbol::trianglePlotSymbol() { return withType(CHPlotSymbolKindTriangle); }
Ref<CHPlotSymbol> CHPlotSymbol::starPlotSymbol() { return withType(CHPlotSymbolKindStar); }
Ref<CHPlotSymbol> CHPlotSymbol::pentagonPlotSymbol() { return withType(CHPlotSymbolKindPentagon); }
Ref<CHPlotSymbol> CHPlotSymbol::hexagonPlotSymbol() { return withType(CHPlotSymbolKindHexagon); }
Ref<CHPlotSymbol> CHPlotSymbol::crossPlotSymbol() { return withType(CHPlotSymbolKindCross); }
Ref<CHPlotSymbol> CHPlotSymbol::plusPlotSymbol() { return withType(CHPlotSymbolKindPlus); }
Ref<CHPlotSymbol> CHPlotSymbol::dashPlotSymbol() { return withType(CHPlotSymbolKindDash); }
Ref<CHPlotSymbol> CHPlotSymbol::snowPlotSymbol() { return withType(CHPlotSymbolKindSnow); }

Ref<CHPlotSymbol> CHPlotSymbol::customPlotSymbolWithPath(const CGPath& path) {
    auto symbol = withType(CHPlotSymbolKindCustom);
    symbol->setCustomSymbolPath(path);
    return symbol;
}

// The layer is a picture of the path, so the two are dropped together; keeping the layer would go
// on showing the former shape.
void CHPlotSymbol::dropCaches() {
    cachedSymbolPath_.reset();
    cachedLayer_.reset();
}

void CHPlotSymbol::setSize(CGSize size) {
    if (size == size_) return;
    size_ = size;
    dropCaches();
}

void CHPlotSymbol::setSymbolType(int type) {
    if (type == symbolType_) return;
    symbolType_ = type;
    dropCaches();
}

void CHPlotSymbol::setShadow(const Ref<CHShadow>& shadow) {
    if (shadow == shadow_) return;
    // The symbol keeps its own copy, so later changes to the caller's shadow cannot make the
    // cached layer out of date.
    shadow_ = shadow ? shadow->copy() : nullptr;
    dropCaches();
}

void CHPlotSymbol::setCustomSymbolPath(std::optional<CGPath> path) {
    if (path == customSymbolPath_) return;
    customSymbolPath_ = std::move(path);
    dropCaches();
}

// Returns a reference into the cache, which holds only until dropCaches next runs. Rebuilding the
// path also discards the layer, since that was drawn from an earlier path.
const CGPath& CHPlotSymbol::cachedSymbolPath() const {
    if (!cachedSymbolPath_) {
        cachedSymbolPath_ = newSymbolPath();
        cachedLayer_.reset();
    }
    return *cachedSymbolPath_;
}

CGPath CHPlotSymbol::newSymbolPath() const {
    // Half extents, because each outline is centred on the origin. The default 5 by 5 size gives
    // 2.5 for both.
    float hw = float(size_.width) / 2, hh = float(size_.height) / 2;
    CGPath path;
    switch (symbolType_) {
    case CHPlotSymbolKindRectangle: return CHShapePath(CHShape::Rectangle, size_);
    case CHPlotSymbolKindEllipse: return CHShapePath(CHShape::Ellipse, size_);
    case CHPlotSymbolKindDiamond: return CHShapePath(CHShape::Diamond, size_);
    case CHPlotSymbolKindTriangle:
        // Apex at the top and a flat base; 0.8660254 is the cosine of 30 degrees, so a square size
        // gives an equilateral triangle. At 5 by 5 the corners are (0, 2.5), (2.165, -1.25) and
        // (-2.165, -1.25).
        CHAddPolyline(path, {{0, hh}, {0.8660254f * hw, -0.5f * hh}, {-0.8660254f * hw, -0.5f * hh}});
        path.closeSubpath();
        break;
    case CHPlotSymbolKindStar:
        // Ten corners, clockwise from the top with y upward, alternating between the tips at full
        // radius and the notches at about 0.382 of it. Non-square sizes stretch the star, as x and
        // y scale separately.
        CHAddPolyline(path, {{0, hh},
                             {0.2245140f * hw, 0.3090170f * hh},
                             {0.9510565f * hw, 0.3090170f * hh},
                             {0.3632713f * hw, -0.1180340f * hh},
                             {0.5877852f * hw, -0.8090170f * hh},
                             {0, -0.3819660f * hh},
                             {-0.5877852f * hw, -0.8090170f * hh},
                             {-0.3632713f * hw, -0.1180340f * hh},
                             {-0.9510565f * hw, 0.3090170f * hh},
                             {-0.2245140f * hw, 0.3090170f * hh}});
        path.closeSubpath();
        break;
    case CHPlotSymbolKindPentagon: return CHShapePath(CHShape::Pentagon, size_);
    case CHPlotSymbolKindHexagon: return CHShapePath(CHShape::Hexagon, size_);
    case CHPlotSymbolKindCross: return CHShapePath(CHShape::Cross, size_);
    case CHPlotSymbolKindPlus:
        // Two separate open strokes; the second move keeps the bars from being joined by a
        // diagonal line.
        path.moveToPoint(0, hh);
        path.addLineToPoint(0, -hh);
        path.moveToPoint(-hw, 0);
        path.addLineToPoint(hw, 0);
        break;
    case CHPlotSymbolKindDash: return CHShapePath(CHShape::Bar, size_);
    case CHPlotSymbolKindSnow: return CHShapePath(CHShape::Snow, size_);
    case CHPlotSymbolKindCustom:
        // Without a custom outline the path stays empty, as it does for the kind None and for
        // unknown kinds.
        if (customSymbolPath_) path = CHScaledCustomPath(*customSymbolPath_, hw, hh);
        break;
    default: break;
    }
    return path;
}

void CHPlotSymbol::renderAsVectorInContext(CGContext& context, CGPoint center, CGFloat scale) const {
    const CGPath& path = cachedSymbolPath();
    Paint paint = paintFor(symbolType_);
    if (paint == Paint::Nothing) return;
    // A custom outline that could not be scaled into the size draws nothing.
    if (symbolType_ == CHPlotSymbolKindCustom && customSymbolPath_ && path.isEmpty()) return;
    // Stroke-only kinds ignore a fill even when one is set, so without a line style they draw
    // nothing.
    const CHFill* fill = paint == Paint::FillAndStroke ? fill_.get() : nullptr;
    const CHLineStyle* style = lineStyle_.get();
    if (!fill && !style) return;

    context.saveGState();
    // Translating before scaling keeps the centre itself unscaled. With centre (100, 50) and scale
    // 2, the path point (0, 2.5) lands on (100, 55); in the reverse order it would land on (200,
    // 105).
    context.translateCTM(center.x, center.y);
    context.scaleCTM(scale, scale);
    // Set between save and restore, so the shadow does not leak into later drawing on the same
    // context.
    if (shadow_) shadow_->setShadowInContext(context);
    CHPaintShape(context, path, size_, fill, style, usesEvenOddClipRule_);
    context.restoreGState();
}

const Ref<CGLayer>& CHPlotSymbol::layerFor(CGContext& context, CGFloat scale) const {
    // Called for its effect: if the path has to be rebuilt, the old layer is discarded before the
    // test below looks at it.
    cachedSymbolPath();
    if (!cachedLayer_) {
        CGSize offset = shadow_ ? shadow_->shadowOffset() : CGSizeZero;
        CGFloat blur = shadow_ ? shadow_->shadowBlurRadius() : 0;
        CGFloat lineWidth = lineStyle_ ? lineStyle_->lineWidth() : 0;
        // Shadow room is reserved on both sides, whatever the sign of the offset, so the symbol
        // stays in the middle of the layer. For size 5, line width 1, offset -3, blur 2 and scale
        // 2, a side is (5 + 2 * (3 + 2) + 1) * 2 + 2 = 34.
        CGSize layerSize = {(size_.width + 2 * (std::fabs(offset.width) + blur) + lineWidth) * scale + 2.0,
                            (size_.height + 2 * (std::fabs(offset.height) + blur) + lineWidth) * scale + 2.0};
        // When no layer can be created the cache stays null, so the next call tries again.
        if (auto layer = CGLayer::createWithContext(context, layerSize)) {
            renderAsVectorInContext(layer->context(), CGPointMake(layerSize.width / 2, layerSize.height / 2), scale);
            cachedLayer_ = std::move(layer);
        }
    }
    return cachedLayer_;
}

CGRect CHPlotSymbol::fastDrawingRect(CGContext& context, CGPoint center, CGFloat scale, bool alignToPixels) const {
    const Ref<CGLayer>& layer = layerFor(context, scale);
    if (!layer) return CGRectNull;
    CGSize size = layer->size();
    // The layer was sized in scaled units, so its size is brought back to the units of the centre:
    // 14 at scale 2 becomes 7.
    if (scale != 1.0) size = {size.width / scale, size.height / scale};
    CGPoint origin = {center.x - size.width / 2, center.y - size.height / 2};
    if (alignToPixels) {
        // Rounds to whole device pixels rather than whole units. At scale 2 an origin of 96.7
        // becomes 193.4, rounds to 193 and returns as 96.5.
        if (scale != 1.0) {
            origin.x = std::round(origin.x * scale) / scale;
            origin.y = std::round(origin.y * scale) / scale;
        } else {
            origin.x = std::round(origin.x);
            origin.y = std::round(origin.y);
        }
    }
    return {origin, size};
}

void CHPlotSymbol::renderInContext(CGContext& context, CGPoint center, CGFloat scale, bool alignToPixels) const {
    // This call also fills cachedLayer_, and a non-null rectangle means the layer exists, so the
    // dereference below depends on this order.
    CGRect rect = fastDrawingRect(context, center, scale, alignToPixels);
    if (CGRectIsNull(rect)) return;
    cachedLayer_->drawInRect(context, rect);
}

Ref<CHPlotSymbol> CHPlotSymbol::copy() const {
    auto symbol = make<CHPlotSymbol>();
    symbol->setSize(size_);
    symbol->setSymbolType(symbolType_);
    symbol->setUsesEvenOddClipRule(usesEvenOddClipRule_);
    symbol->setLineStyle(lineStyle_ ? Ref<CHLineStyle>(lineStyle_->copy()) : nullptr);
    symbol->setFill(fill_ ? fill_->copy() : nullptr);
    // Passed without copying, because setShadow makes its own copy. The caches are not carried
    // over; the new symbol builds them when it first draws.
    symbol->setShadow(shadow_);
    symbol->setCustomSymbolPath(customSymbolPath_);
    return symbol;
}

void CHPlotSymbol::encodeWithCoder(NSCoder& coder) const {
    encodeCHSize(coder, size_, "CHPlotSymbol.size");
    coder.encodeInteger(symbolType_, "CHPlotSymbol.symbolType");
    coder.encodeObject(lineStyle_, "CHPlotSymbol.lineStyle");
    coder.encodeObject(fill_, "CHPlotSymbol.fill");
    coder.encodeObject(shadow_, "CHPlotSymbol.shadow");
    if (customSymbolPath_) encodeCGPath(coder, *customSymbolPath_, "CHPlotSymbol.customSymbolPath");
    coder.encodeBool(usesEvenOddClipRule_, "CHPlotSymbol.usesEvenOddClipRule");
}

Ref<CHPlotSymbol> CHPlotSymbol::initWithCoder(NSCoder& coder) {
    auto symbol = make<CHPlotSymbol>();
    symbol->size_ = decodeCHSizeForKey(coder, "CHPlotSymbol.size");
    symbol->symbolType_ = static_cast<int>(coder.decodeInteger("CHPlotSymbol.symbolType"));
    symbol->lineStyle_ = coder.decodeObjectOfClass<CHLineStyle>("CHPlotSymbol.lineStyle");
    symbol->fill_ = coder.decodeObjectOfClass<CHFill>("CHPlotSymbol.fill");
    auto shadow = coder.decodeObjectOfClass<CHShadow>("CHPlotSymbol.shadow");
    symbol->shadow_ = shadow ? shadow->copy() : nullptr;
    // The probe keeps an absent custom outline as nullopt, matching encodeWithCoder, which writes
    // the path only when there is one.
    if (coder.containsValueForKey("CHPlotSymbol.customSymbolPath.count"))
        symbol->customSymbolPath_ = newCGPathDecodeForKey(coder, "CHPlotSymbol.customSymbolPath");
    symbol->usesEvenOddClipRule_ = coder.decodeBool("CHPlotSymbol.usesEvenOddClipRule");
    return symbol;
}

} // namespace zd
