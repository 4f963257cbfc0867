/*
 * Lays out, invalidates, draws, masks and archives a tree of chart layers. Layout goes from a
 * layer down to its chart sublayers, while marks for layout or display go out as notifications
 * through a weak link to the graph. The screen path and the recursive path both reach
 * renderAsVectorInContext, which clips by climbing the superlayers and then sets the shadow. The
 * two border paths are shared state: masking reads them, and a change of bounds or corner radius
 * drops them. Recursive rendering does no layout of its own, so layoutAndRenderInContext runs the
 * layout first.
 */
#include "charts/CHLayer.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHGraph.h"
#include "charts/CHShadow.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zd {

namespace {

// The layer's own or its sublayer transform, applied so that the
// transformed content starts at the layer's local origin.
void applyTransform(CGContext& context, const CATransform3D& transform3D, CGRect bounds) {
    // A transform that is not affine has no two-dimensional matrix, so the content is then drawn
    // untransformed.
    if (CATransform3DIsIdentity(transform3D) || !CATransform3DIsAffine(transform3D)) return;
    CGAffineTransform t = CATransform3DGetAffineTransform(transform3D);
    // A quarter turn counterclockwise of bounds (0, 0, 100, 50) gives a box with origin (-50, 0),
    // so the context moves 50 to the right. The translation comes before the concatenation because
    // the call made last acts on the points first: they are turned, then shifted.
    CGRect box = CGRectApplyAffineTransform(bounds, t);
    context.translateCTM(-box.origin.x, -box.origin.y);
    context.concatCTM(t);
}

// Written as a negated comparison so that NaN counts as not positive as well.
bool notPositive(CGFloat value) { return !(value > 0); }

// Registration is a side effect of initialising this constant. The constructor names it only to
// mark it as used.
const bool registered = detail::registerChartClass<CHLayer>("CHLayer");

} // namespace

// Virtual calls made here run CHLayer's versions, because the subclass part of the object does not
// exist yet.
CHLayer::CHLayer(CGRect frame) {
    (void)registered;
    setFrame(frame);
    setNeedsDisplayOnBoundsChange(false);
    setOpaque(false);
    setMasksToBounds(false);
}

// --- Paddings and layout -------------------------------------------------------------

void CHLayer::setPaddingLeft(CGFloat padding) {
    // Setting the same value again stops here and so causes neither a layout nor a redraw
    // notification. The other three paddings work alike.
    if (padding == paddingLeft_) return;
    paddingLeft_ = padding;
    setNeedsLayout();
}

void CHLayer::setPaddingTop(CGFloat padding) {
    if (padding == paddingTop_) return;
    paddingTop_ = padding;
    setNeedsLayout();
}

void CHLayer::setPaddingRight(CGFloat padding) {
    if (padding == paddingRight_) return;
    paddingRight_ = padding;
    setNeedsLayout();
}

void CHLayer::setPaddingBottom(CGFloat padding) {
    if (padding == paddingBottom_) return;
    paddingBottom_ = padding;
    setNeedsLayout();
}

// The layout reads its margins only through this virtual method, so an override can widen them
// without touching the stored paddings.
void CHLayer::sublayerMargin(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const {
    *left = paddingLeft_;
    *top = paddingTop_;
    *right = paddingRight_;
    *bottom = paddingBottom_;
}

// Gives each chart sublayer the same inner rectangle. With bounds of 200 by 100 and paddings of 10
// left, 20 right, 5 top and 5 bottom, that is 170 by 90 at (10, 5).
void CHLayer::layoutSublayers() {
    CGFloat left = 0, top = 0, right = 0, bottom = 0;
    sublayerMargin(&left, &top, &right, &bottom);
    CGSize size = bounds().size;
    CGFloat innerWidth = size.width - (left + right);
    CGFloat innerHeight = size.height - (top + bottom);
    // Margins larger than the bounds give an empty rectangle here, not one with a negative size.
    if (notPositive(innerWidth)) innerWidth = 0;
    if (notPositive(innerHeight)) innerHeight = 0;
    auto excluded = sublayersExcludedFromAutomaticLayout();
    // The loop runs over a copy of the list, so a sublayer that changes the tree while its frame
    // is set cannot invalidate the iteration.
    std::vector<Ref<CALayer>> list = sublayers();
    for (const Ref<CALayer>& sublayer : list) {
        auto chart = cast<CHLayer>(sublayer);
        if (!chart || excluded.count(sublayer.get())) continue;
        // y points up in chart layers, so the bottom margin is the origin.
        chart->setFrame(CGRectMake(left, bottom, innerWidth, innerHeight));
        // Marked even when the frame comes out the same, so that the layout carries on into the
        // next level of the tree.
        chart->setNeedsLayout();
        chart->setNeedsDisplay();
    }
}

// --- Sublayers -----------------------------------------------------------------------

void CHLayer::adopt(const Ref<CALayer>& layer) {
    // Hands on the contents scale only. The graph link is not passed to the new sublayer and has
    // to be set separately.
    if (auto chart = cast<CHLayer>(layer)) chart->setContentsScale(contentsScale());
}

// The base class takes the list first and the scale follows; the five methods below keep the same
// order.
void CHLayer::setSublayers(const std::vector<Ref<CALayer>>& sublayers) {
    CALayer::setSublayers(sublayers);
    for (const Ref<CALayer>& layer : sublayers) adopt(layer);
}

void CHLayer::addSublayer(const Ref<CALayer>& layer) {
    CALayer::addSublayer(layer);
    adopt(layer);
}

void CHLayer::insertSublayerAtIndex(const Ref<CALayer>& layer, size_t index) {
    CALayer::insertSublayerAtIndex(layer, index);
    adopt(layer);
}

void CHLayer::insertSublayerBelow(const Ref<CALayer>& layer, const CALayer* sibling) {
    CALayer::insertSublayerBelow(layer, sibling);
    adopt(layer);
}

void CHLayer::insertSublayerAbove(const Ref<CALayer>& layer, const CALayer* sibling) {
    CALayer::insertSublayerAbove(layer, sibling);
    adopt(layer);
}

void CHLayer::replaceSublayerWith(const CALayer* old, const Ref<CALayer>& replacement) {
    CALayer::replaceSublayerWith(old, replacement);
    adopt(replacement);
}

// --- Invalidation --------------------------------------------------------------------

void CHLayer::setGraph(const Ref<CHGraph>& graph) { graph_ = graph; }

// The graph is held weakly, so a layer without a graph, or one whose graph is gone, posts nothing.
void CHLayer::postRedraw() {
    if (Ref<CHGraph> g = graph_.lock()) NotificationCenter::defaultCenter().post(CHGraphNeedsRedrawNotification, g);
}

// The mark is set before the notification goes out, so an observer that reacts at once finds the
// layer already marked.
void CHLayer::setNeedsLayout() {
    CALayer::setNeedsLayout();
    postRedraw();
}

void CHLayer::setNeedsDisplay() {
    CALayer::setNeedsDisplay();
    postRedraw();
}

// Showing the layer asks for a new drawing, while hiding it only passes the flag to the base
// class.
void CHLayer::setHidden(bool hidden) {
    if (hidden == isHidden()) return;
    CALayer::setHidden(hidden);
    if (!hidden) setNeedsDisplay();
}

// The outer path that maskingPath caches is built from the bounds and would keep the old size if
// it were not dropped here.
void CHLayer::setBounds(CGRect bounds) {
    CALayer::setBounds(bounds);
    dropBorderPaths();
}

void CHLayer::setCornerRadius(CGFloat radius) {
    if (radius == cornerRadius()) return;
    CALayer::setCornerRadius(radius);
    setNeedsDisplay();
    dropBorderPaths();
}

// maskingPath rebuilds the outer path when next asked. The inner path is not rebuilt in this
// class: until someone sets it again, sublayerMaskingPath returns none.
void CHLayer::dropBorderPaths() {
    outerBorderPath_.reset();
    innerBorderPath_.reset();
}

// The layer keeps a copy, so the shadow object handed in stays the caller's own. Null removes the
// shadow.
void CHLayer::setShadow(const Ref<CHShadow>& shadow) {
    if (shadow == shadow_) return;
    shadow_ = shadow ? shadow->copy() : nullptr;
    setNeedsDisplay();
}

void CHLayer::setContentsScale(CGFloat scale) {
    // Checked before the comparison below; NaN fails the check too.
    CHParameterAssertText(scale > 0.0, "newContentsScale > 0.0");
    // An equal scale returns before the walk over the sublayers. Otherwise each chart sublayer
    // repeats this method for its own children.
    if (scale == contentsScale()) return;
    CALayer::setContentsScale(scale);
    setNeedsDisplay();
    std::vector<Ref<CALayer>> list = sublayers();
    for (const Ref<CALayer>& sublayer : list)
        if (auto chart = cast<CHLayer>(sublayer)) chart->setContentsScale(scale);
}

// --- Drawing -------------------------------------------------------------------------

void CHLayer::drawInContext(CGContext& context) {
    // The flag is up only while the screen drawing runs, for subclasses to query. It ends as false
    // whatever it was before, so a value set by hand does not outlast a drawing.
    useFastRendering_ = true;
    renderAsVectorInContext(context);
    useFastRendering_ = false;
}

// The clip comes first so that it also bounds the shadow. Both stay in the context's state when
// this returns, ready for what a subclass draws next; undoing them is left to the caller, as
// recursivelyRenderInContext does with its saved states.
void CHLayer::renderAsVectorInContext(CGContext& context) {
    applyMaskToContext(context);
    if (shadow_) shadow_->setShadowInContext(context);
}

// Expects the caller to have moved the context to this layer's place already, as the loop below
// does for each sublayer. The outer save and restore give the context back unchanged.
void CHLayer::recursivelyRenderInContext(CGContext& context) {
    context.saveGState();
    applyTransform(context, transform(), bounds());

    // The flag covers this layer's own drawing and is down again before the sublayers are drawn.
    // When a sublayer then climbs into applySublayerMaskToContext, this layer therefore does add
    // the step between the two.
    renderingRecursively_ = true;
    // A clip set while drawing the layer holds for its sublayers only when
    // the layer masks to its bounds.
    if (!masksToBounds()) context.saveGState();
    renderAsVectorInContext(context);
    if (!masksToBounds()) context.restoreGState();
    renderingRecursively_ = false;

    std::vector<Ref<CALayer>> list = sublayers();
    for (const Ref<CALayer>& sublayer : list) {
        context.saveGState();
        CGRect frame = sublayer->frame(), bounds = sublayer->bounds();
        // Makes the sublayer's bounds origin land on its frame origin. With a frame origin of (30,
        // 20) and a bounds origin of (0, 5) the context moves by (30, 15), and the point (0, 5)
        // falls on (30, 20).
        context.translateCTM(frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
        applyTransform(context, sublayerTransform(), this->bounds());
        if (auto chart = cast<CHLayer>(sublayer)) {
            chart->recursivelyRenderInContext(context);
        } else {
            // A plain layer does not run the chart masking, so its clip is set here. It draws
            // itself alone: this loop does not go into its sublayers.
            if (masksToBounds()) context.clipToRect(sublayer->bounds());
            sublayer->drawInContext(context);
        }
        context.restoreGState();
    }
    context.restoreGState();
}

// Layout has to come first, since the rendering uses the frames as they stand.
void CHLayer::layoutAndRenderInContext(CGContext& context) {
    layoutIfNeeded();
    recursivelyRenderInContext(context);
}

std::shared_ptr<Data> CHLayer::dataForPDFRepresentationOfLayer() {
    auto data = std::make_shared<Data>();
    // The page starts at (0, 0) even when the bounds have another origin; only their size is used.
    CGRect mediaBox = CGRectMake(0, 0, bounds().size.width, bounds().size.height);
    Ref<CGContext> pdf = CGContext::createPDF(data, mediaBox);
    // A failed context yields empty data, not null. Returning before the push also keeps the
    // context stack balanced.
    if (!pdf) return data;
    CHPushCGContext(pdf);
    pdf->beginPDFPage();
    layoutAndRenderInContext(*pdf);
    pdf->endPDFPage();
    // Closing finishes the document, so it has to happen before the data is handed out.
    pdf->close();
    CHPopCGContext();
    return data;
}

void CHLayer::pixelAlign() {
    // Single precision, as chart geometry is.
    float scale = float(contentsScale());
    CGPoint position = this->position();
    float x = float(position.x), y = float(position.y);
    if (scale != 1.0f) {
        x = std::round(x * scale) / scale;
        y = std::round(y * scale) / scale;
    } else {
        x = std::round(x);
        y = std::round(y);
    }
    if (CATransform3DIsIdentity(transform())) {
        // Put back the anchor's fractional offset, so that the corner, not
        // the anchor, lands on a whole value.
        CGSize size = bounds().size;
        // With a width of 15 and an anchor of 0.5 the anchor lies 7.5 from the corner, which
        // rounds to 8. A position of 10 is moved by -0.5 to 9.5, and the corner lands on 2.
        CGPoint anchor = anchorPoint();
        float ax = float(size.width) * float(anchor.x), ay = float(size.height) * float(anchor.y);
        x += ax - std::round(ax);
        y += ay - std::round(ay);
    }
    setPosition(CGPointMake(x, y));
}

// --- Masking -------------------------------------------------------------------------

std::optional<CGPath> CHLayer::maskingPath() {
    // Tested before the cached path, so a path given to setOuterBorderPath has no effect here
    // while the layer does not mask to its bounds.
    if (!masksToBounds()) return std::nullopt;
    if (outerBorderPath_) return outerBorderPath_;
    CGRect b = bounds();
    CGFloat r = cornerRadius();
    CGPath path;
    // The radius is held to half the shorter side: bounds of 40 by 10 with a radius of 8 are
    // rounded by 5.
    if (notPositive(r)) path.addRect(b);
    else path = CreateRoundedRectPath(b, std::min({r, b.size.width / 2, b.size.height / 2}));
    outerBorderPath_ = std::move(path);
    return outerBorderPath_;
}

std::optional<CGPath> CHLayer::sublayerMaskingPath() { return innerBorderPath_; }

// The superlayers clip first, then the layer itself. Clips intersect, so each one can only narrow
// the area left by the others. The climb ends at the first superlayer that is not a chart layer.
void CHLayer::applyMaskToContext(CGContext& context) {
    if (auto super = dynamic_cast<CHLayer*>(superlayer())) super->applySublayerMaskToContext(context, *this, CGPointZero);
    if (auto path = maskingPath()) {
        context.beginPath();
        context.addPath(*path);
        context.clip();
    }
}

// Called by a sublayer to clip the context to this layer's inner path, and by itself to climb
// further. The offset adds up the steps from the drawn layer: one at (10, 5) in its parent, whose
// own origin is at (20, 30) in the grandparent, reaches the grandparent's path with (30, 35).
void CHLayer::applySublayerMaskToContext(CGContext& context, CHLayer& sublayer, CGPoint offset) {
    if (!renderingRecursively_) {
        // Outside a recursive rendering the context carries no translation
        // between the layers. The step to the superlayer alone: converting
        // through the root at every step of this climb, for every layer
        // drawn, made a deep tree's drawing cubic in its depth.
        CGPoint origin = sublayer.superlayer() == this
                             ? CGPointApplyAffineTransform(sublayer.bounds().origin, sublayer.transformToSuperlayer())
                             : sublayer.convertPointToLayer(sublayer.bounds().origin, this);
        offset.x += origin.x;
        offset.y += origin.y;
    }
    // Undone for the clipping so that the path is not bent by the sublayer's transform, and
    // applied again at the end. A clip already set stays where it is when the matrix changes
    // afterwards.
    CGAffineTransform a = sublayer.affineTransform();
    context.concatCTM(CGAffineTransformInvert(a));
    if (auto super = dynamic_cast<CHLayer*>(superlayer())) super->applySublayerMaskToContext(context, *this, offset);
    if (auto path = sublayerMaskingPath()) {
        // The path is in this layer's coordinates while the context stands at the drawn layer, so
        // the context steps back by the offset and returns after the clip.
        context.translateCTM(-offset.x, -offset.y);
        context.beginPath();
        context.addPath(*path);
        context.clip();
        context.translateCTM(offset.x, offset.y);
    }
    context.concatCTM(a);
}

std::string CHLayer::description() const {
    char head[64];
    std::snprintf(head, sizeof head, "<CHLayer %p", static_cast<const void*>(this));
    return std::string("<") + head + "> bounds: " + CHStringFromRect(bounds()) + ">";
}

// --- Archiving ----------------------------------------------------------------------

void CHLayer::encodeWithCoder(NSCoder& coder) const {
    // Neither the border paths nor the two rendering flags are written. They are working state
    // that decodeProperties or the next drawing settles anew.
    encodeCHRect(coder, bounds(), "CALayer.bounds");
    encodeCHPoint(coder, position(), "CALayer.position");
    encodeCHPoint(coder, anchorPoint(), "CALayer.anchorPoint");
    encodeCGFloat(coder, cornerRadius(), "CALayer.cornerRadius");
    encodeCGFloat(coder, contentsScale(), "CALayer.contentsScale");
    coder.encodeBool(isHidden(), "CALayer.hidden");
    coder.encodeBool(masksToBounds(), "CALayer.masksToBounds");
    coder.encodeBool(needsDisplayOnBoundsChange(), "CALayer.needsDisplayOnBoundsChange");
    std::vector<Ref<Object>> chartSublayers;
    // Sublayers that are not chart layers are left out of the archive.
    for (const Ref<CALayer>& sublayer : sublayers())
        if (cast<CHLayer>(sublayer)) chartSublayers.push_back(sublayer);
    coder.encodeObjects(chartSublayers, "CALayer.sublayers");

    encodeCGFloat(coder, paddingLeft_, "CHLayer.paddingLeft");
    encodeCGFloat(coder, paddingTop_, "CHLayer.paddingTop");
    encodeCGFloat(coder, paddingRight_, "CHLayer.paddingRight");
    encodeCGFloat(coder, paddingBottom_, "CHLayer.paddingBottom");
    coder.encodeBool(masksToBorder_, "CHLayer.masksToBorder");
    coder.encodeObject(shadow_, "CHLayer.shadow");
    coder.encodeConditionalObject(graph_.lock(), "CHLayer.graph");
}

// Restores the layer without the side effects of normal use: radius, scale and hidden flag go
// straight to the base class, which avoids a redraw notification for each.
void CHLayer::decodeProperties(NSCoder& coder) {
    setBounds(decodeCHRectForKey(coder, "CALayer.bounds"));
    setPosition(decodeCHPointForKey(coder, "CALayer.position"));
    setAnchorPoint(decodeCHPointForKey(coder, "CALayer.anchorPoint"));
    CALayer::setCornerRadius(decodeCGFloatForKey(coder, "CALayer.cornerRadius"));
    CGFloat scale = decodeCGFloatForKey(coder, "CALayer.contentsScale");
    // Keeps the rule that setContentsScale enforces: a missing or invalid scale becomes 1.
    CALayer::setContentsScale(scale > 0 ? scale : 1);
    CALayer::setHidden(coder.decodeBool("CALayer.hidden"));
    setMasksToBounds(coder.decodeBool("CALayer.masksToBounds"));
    setNeedsDisplayOnBoundsChange(coder.decodeBool("CALayer.needsDisplayOnBoundsChange"));
    std::vector<Ref<CHLayer>> chartSublayers = detail::decodeList<CHLayer>(coder, "CALayer.sublayers");
    // Checked before the list is installed, because a cycle would make the recursive walks for
    // scale and rendering run without end.
    for (const Ref<CHLayer>& sublayer : chartSublayers)
        if (sublayer.get() == this || isDescendantOf(sublayer.get()))
            coder.failDecoding("a layer archived as a sublayer of itself or of its own descendant");
    // Uses the base method so that the sublayers keep their archived scale and are not adopted.
    CALayer::setSublayers({chartSublayers.begin(), chartSublayers.end()});

    paddingLeft_ = decodeCGFloatForKey(coder, "CHLayer.paddingLeft");
    paddingTop_ = decodeCGFloatForKey(coder, "CHLayer.paddingTop");
    paddingRight_ = decodeCGFloatForKey(coder, "CHLayer.paddingRight");
    paddingBottom_ = decodeCGFloatForKey(coder, "CHLayer.paddingBottom");
    masksToBorder_ = coder.decodeBool("CHLayer.masksToBorder");
    Ref<CHShadow> shadow = coder.decodeObjectOfClass<CHShadow>("CHLayer.shadow");
    shadow_ = shadow ? shadow->copy() : nullptr;
    graph_ = coder.decodeObjectOfClass<CHGraph>("CHLayer.graph");
    renderingRecursively_ = false;
    dropBorderPaths();
    // Comes last, when the graph link is in place, so that the notification can reach the graph.
    setNeedsLayout();
}

} // namespace zd
