/*
 * Keeps a tree of layers, maps geometry between them and draws the tree from either the model
 * values or the animated ones. Setters store a value and ask for a frame; several hand it to the
 * view instead when the layer has one. Drawing runs through Draw: tree places a layer and may cull
 * it, body paints it and calls tree again for its sublayers. Animations leave the model values
 * alone: geometryOf works out their effect while drawing, and tickers keep frames coming until
 * finishAnimation ends them.
 */
#include "platform/ui/CALayer.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

// One added animation, shared so that its ticker can hold it weakly. start is a time on the
// animator's clock with the begin time already added, ticker is 0 while none is registered, and
// ended tells a late ticker call that there is nothing left to do.
struct CALayer::Running {
    Ref<CAAnimation> animation;
    double start = 0;
    detail::Animator::TickerId ticker = 0;
    bool ended = false;
};

namespace {

// How far the ink a layer draws may reach out of its bounds: the marks above
// and below a line of text, which a label draws whole up to the ink reach,
// in whatever type it is set.
constexpr CGFloat kInkReach = inkReach(kTallestInterfaceLine);

// The geometry a layer is drawn with: its model values, or a view's
// animated ones, with the layer's own animations applied.
struct Geometry {
    CGPoint position;
    CGRect bounds;
    CGPoint anchor;
    CGAffineTransform transform;
    CGFloat opacity;
};

// Moves the anchor to the origin, applies the transform there, then moves the origin to position,
// so the anchor stays fixed under rotation and scale. With bounds (0, 0, 100, 40), a middle
// anchor, position (200, 100) and no transform, the corner (0, 0) goes to (-50, -20) and then to
// (150, 80).
CGAffineTransform toSuperlayer(const Geometry& g) {
    CGAffineTransform t = CGAffineTransformMakeTranslation(-g.bounds.origin.x - g.anchor.x * g.bounds.size.width,
                                                           -g.bounds.origin.y - g.anchor.y * g.bounds.size.height);
    if (!CGAffineTransformIsIdentity(g.transform)) t = CGAffineTransformConcat(t, g.transform);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(g.position.x, g.position.y));
}

// A layer's sublayer transform, applied about its anchor point.
CGAffineTransform sublayerMap(const CALayer& layer, CGRect bounds) {
    if (CATransform3DIsIdentity(layer.sublayerTransform())) return CGAffineTransformIdentity;
    CGFloat ax = bounds.origin.x + layer.anchorPoint().x * bounds.size.width;
    CGFloat ay = bounds.origin.y + layer.anchorPoint().y * bounds.size.height;
    CGAffineTransform t = CGAffineTransformMakeTranslation(-ax, -ay);
    t = CGAffineTransformConcat(t, CATransform3DGetAffineTransform(layer.sublayerTransform()));
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(ax, ay));
}

Geometry modelGeometry(const CALayer& layer) {
    return {layer.position(), layer.bounds(), layer.anchorPoint(), layer.affineTransform(), layer.opacity()};
}

void drawSnapshot(CGContext& c, const CGImage& image, CGRect rect) {
    // Images land upside down in a top-left space; turn them back.
    c.saveGState();
    // Mirrors about the rect's own middle, which keeps it in place: with origin 10 and height 50,
    // y becomes 70 - y, so the edges at 10 and 60 change places.
    c.translateCTM(0, rect.origin.y * 2 + rect.size.height);
    c.scaleCTM(1, -1);
    c.drawImage(rect, image);
    c.restoreGState();
}

// Gives the offset at which new content starts, one full width or height away; old content leaves
// the opposite way. A subtype that matches none of the three counts as from the right.
CGPoint transitionDirection(const std::string& subtype, CGSize size) {
    if (subtype == kCATransitionFromLeft) return {-size.width, 0};
    if (subtype == kCATransitionFromTop) return {0, -size.height};
    if (subtype == kCATransitionFromBottom) return {0, size.height};
    return {size.width, 0};
}

} // namespace

// The drawing of one tree, shared by the screen and renderInContext.
struct CALayer::Draw {
    // Refers to a Ref held by the caller, so a Draw must not outlive the call that made it.
    const Ref<CGContext>& context;
    bool presentation;
    // Read only when presentation is set; renderInContext passes 0.
    double now;

    Geometry geometryOf(const CALayer& layer) const {
        Geometry g = modelGeometry(layer);
        if (!presentation) return g;
        if (layer.view_) {
            detail::PresentationState s = detail::Animator::shared().presentation(*layer.view_);
            // A view's position is its centre, so the anchor is the middle here, whatever
            // anchorPoint_ holds.
            g = {s.center, s.bounds, {0.5, 0.5}, s.transform, s.alpha};
        }
        // Animations apply in the order they were added, each to the result of the ones before. An
        // ended one still in the list is not skipped, unlike in transitionOf.
        for (const auto& [key, running] : layer.animations_) {
            auto* basic = dynamic_cast<const CABasicAnimation*>(running->animation.get());
            if (!basic || now < running->start) continue;
            double p = basic->progressAt(now - running->start);
            const std::string& path = basic->keyPath();
            // A missing end value falls back to the layer's own. With only a to value of 0 and an
            // opacity of 0.8, progress 0.25 gives 0.8 + (0 - 0.8) * 0.25 = 0.6.
            auto value = [&](double own) {
                double from = basic->fromValue().value_or(own), to = basic->toValue().value_or(own);
                return from + (to - from) * p;
            };
            // Rotation and scale go in front of the layer's transform and so add to it; that is
            // why their fallbacks are the neutral 0 and 1, not values read from the layer.
            if (path == "transform.rotation.z" || path == "transform.rotation")
                g.transform = CGAffineTransformConcat(CGAffineTransformMakeRotation(CGFloat(value(0))), g.transform);
            else if (path == "transform.scale") {
                CGFloat s = CGFloat(value(1));
                g.transform = CGAffineTransformConcat(CGAffineTransformMakeScale(s, s), g.transform);
            } else if (path == "opacity")
                g.opacity = CGFloat(value(g.opacity));
            else if (path == "position.x")
                g.position.x = CGFloat(value(g.position.x));
            else if (path == "position.y")
                g.position.y = CGFloat(value(g.position.y));
        }
        return g;
    }

    // Finds the first transition that has a snapshot and has not ended; progress is written only
    // when one is returned. Before its start the progress is 0, which shows the old look.
    const CATransition* transitionOf(const CALayer& layer, double* progress) const {
        if (!presentation) return nullptr;
        for (const auto& [key, running] : layer.animations_) {
            auto* transition = dynamic_cast<const CATransition*>(running->animation.get());
            if (!transition || !transition->snapshot() || running->ended) continue;
            *progress = now < running->start ? 0 : transition->progressAt(now - running->start);
            return transition;
        }
        return nullptr;
    }

    // `kept`: the superlayer's view keeps this one to its bounds.
    void tree(CALayer& layer, bool ownTransform, bool kept = false) const {
        if (layer.hidden_) return;
        // Layout and drawing call out to delegates and views, which may take the layer out of the
        // tree; this reference keeps it alive until its drawing is done.
        Ref<CALayer> keep = std::static_pointer_cast<CALayer>(layer.shared_from_this());
        // Layout comes before the geometry is read, since it may change it.
        if (layer.needsLayout_) layer.layoutIfNeeded();
        Geometry g = geometryOf(layer);
        if (g.opacity < 0.01) return;
        CGContext& c = *context;
        c.saveGState();
        // Without its own transform the root is drawn in its own coordinates, as renderInContext
        // needs; its opacity still applies.
        if (ownTransform) c.concatCTM(toSuperlayer(g));
        // Layers wholly outside what is visible draw nothing, unless their
        // sublayers may reach outside them, or their own drawing may: the
        // marks of a label's text reach out of its bounds, and into sight.
        const bool masks = layer.masksToBounds_ || kept;
        const bool inkReachesOut = !masks && (layer.view_ ? layer.view_->drawsContent() : true);
        const CGRect reach = inkReachesOut ? CGRectInset(g.bounds, -kInkReach, -kInkReach) : g.bounds;
        // After the concat above, the clip box is in this layer's coordinates and can be compared
        // with its bounds directly.
        if (!CGRectIntersectsRect(reach, c.getClipBoundingBox()) && (masks || layer.sublayers_.empty())) {
            c.restoreGState();
            return;
        }
        bool faded = g.opacity < 0.999;
        // The layer and its sublayers fade as one picture. Without the group, overlapping
        // sublayers at 0.5 would show through each other. The alpha has to be set before the group
        // begins, as it applies when the finished group is composited.
        if (faded) {
            c.setAlpha(g.opacity);
            c.beginTransparencyLayer();
        }
        double progress = 0;
        if (const CATransition* transition = transitionOf(layer, &progress))
            transitioning(layer, g.bounds, *transition, progress, masks);
        else
            body(layer, g.bounds, masks);
        if (faded) c.endTransparencyLayer();
        c.restoreGState();
    }

    void transitioning(CALayer& layer, CGRect bounds, const CATransition& transition, double p, bool masks) const {
        CGContext& c = *context;
        CGRect b = bounds;
        const CGImage& old = *transition.snapshot();
        const std::string& type = transition.type();
        if (type == kCATransitionFade) {
            // The new look is drawn in full and the old one fades out over it: at p = 0.25 the
            // snapshot has alpha 0.75.
            body(layer, b, masks);
            c.saveGState();
            c.setAlpha(CGFloat(1 - p));
            drawSnapshot(c, old, b);
            c.restoreGState();
            return;
        }
        CGPoint d = transitionDirection(transition.subtype(), b.size);
        c.saveGState();
        // Moving looks are cut to the bounds even when the layer does not mask, or they would
        // slide across its neighbours.
        c.clipToRect(b);
        // A push moves both looks, a reveal only the old and a move-in only the new. Pushing from
        // the right over a width of 320, p = 0.25 puts the old look at -80 and the new at 240,
        // edge to edge.
        bool oldMoves = type == kCATransitionPush || type == kCATransitionReveal;
        bool newMoves = type == kCATransitionPush || type == kCATransitionMoveIn;
        auto drawOld = [&] {
            c.saveGState();
            if (oldMoves) c.translateCTM(-d.x * CGFloat(p), -d.y * CGFloat(p));
            drawSnapshot(c, old, b);
            c.restoreGState();
        };
        auto drawNew = [&] {
            c.saveGState();
            if (newMoves) c.translateCTM(d.x * CGFloat(1 - p), d.y * CGFloat(1 - p));
            body(layer, b, masks);
            c.restoreGState();
        };
        // What is revealed lies under what moves away.
        if (type == kCATransitionReveal) {
            drawNew();
            drawOld();
        } else {
            drawOld();
            drawNew();
        }
        c.restoreGState();
    }

    void body(CALayer& layer, CGRect b, bool masks) const {
        CGContext& c = *context;
        // Capped at half the shorter side: a radius of 30 on a 100 by 40 box becomes 20.
        CGFloat radius = std::min({layer.cornerRadius_, b.size.width / 2, b.size.height / 2});
        // This clip stays in force on return and is undone by the caller's restoreGState. It cuts
        // all that follows, the border included.
        if (masks) {
            if (radius > 0) {
                c.beginPath();
                detail::addRoundedRect(c, b, radius);
                c.clip();
            } else {
                c.clipToRect(b);
            }
        }
        if (layer.backgroundColor_ && layer.backgroundColor_->alpha() > 0) {
            if (radius > 0) {
                detail::fillRoundedRect(c, b, radius, *layer.backgroundColor_);
            } else {
                c.saveGState();
                c.setFillColorWithColor(*layer.backgroundColor_);
                c.fillRect(b);
                c.restoreGState();
            }
        }
        UIView* view = layer.view_;
        // A layer with a view gets its content from drawRect, and its drawInContext is not called
        // here. Content is drawn on each pass, whatever needsDisplay_ says.
        if (view ? view->drawsContent() : true) {
            c.saveGState();
            // Makes this the current context for drawing code that takes none as an argument; each
            // push needs its pop.
            UIGraphicsPushContext(context);
            if (view) view->drawRect(b);
            else layer.drawInContext(c);
            UIGraphicsPopContext();
            c.restoreGState();
        }
        layer.needsDisplay_ = false;
        if (view) view->clearNeedsDisplay();
        if (!layer.sublayers_.empty()) {
            c.saveGState();
            CGAffineTransform map = sublayerMap(layer, b);
            if (!CGAffineTransformIsIdentity(map)) c.concatCTM(map);
            // A copy, since laying out or drawing a sublayer may change the list during the loop.
            std::vector<Ref<CALayer>> sublayers = layer.sublayers_;
            for (const Ref<CALayer>& sublayer : sublayers)
                tree(*sublayer, true, view && sublayer->view_ && view->keepsSubviewToItsBounds(*sublayer->view_));
            c.restoreGState();
        }
        // The overlay comes after the sublayers, so it covers them but lies under the border.
        if (view && view->drawsOverlay()) {
            c.saveGState();
            UIGraphicsPushContext(context);
            view->drawOverlay(b);
            UIGraphicsPopContext();
            c.restoreGState();
        }
        if (layer.borderWidth_ > 0 && layer.borderColor_) {
            // The border lies inside the bounds, its outer edge on them.
            CGFloat w = layer.borderWidth_;
            if (radius > 0) {
                // The radius is that of the line's middle: a corner radius of 10 with a width of 4
                // gives 8.
                detail::strokeRoundedRect(c, b, std::max<CGFloat>(0, radius - w / 2), *layer.borderColor_, w);
            } else {
                c.saveGState();
                c.setStrokeColorWithColor(*layer.borderColor_);
                // A stroke is centred on its path, so with w = 4 the path runs 2 inside the edge
                // and the ink covers 0 to 4.
                c.strokeRectWithWidth(CGRectInset(b, w / 2, w / 2), w);
                c.restoreGState();
            }
        }
    }
};

CALayer::CALayer() = default;

CALayer::~CALayer() {
    // Animations cut off here do not get their didStop call.
    for (auto& [key, running] : animations_)
        if (running->ticker) detail::Animator::shared().removeTicker(running->ticker);
    // Sublayers may be held elsewhere and live on, so their plain back pointer must not be left
    // dangling.
    for (const Ref<CALayer>& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
}

void CALayer::requestFrame() { detail::setNeedsDisplayPass(); }

// --- Geometry -------------------------------------------------------------------

void CALayer::setBounds(CGRect bounds) {
    // A negative size turns positive with the origin moved: (10, 0, -10, 5) becomes (0, 0, 10, 5).
    bounds = CGRectStandardize(bounds);
    // The view must store the result without coming back through this setter, which would send the
    // call round again.
    if (view_) return view_->setBounds(bounds);
    if (bounds == bounds_) return;
    bool resized = bounds.size != bounds_.size;
    bounds_ = bounds;
    // A change of origin alone, as in scrolling, needs only a new frame; layout and content depend
    // on the size.
    if (resized) {
        needsLayout_ = true;
        if (needsDisplayOnBoundsChange_) needsDisplay_ = true;
    }
    requestFrame();
}

void CALayer::setPosition(CGPoint position) {
    if (view_) {
        // A view's centre is its layer's position while the anchor is the middle.
        CGSize s = bounds_.size;
        // With anchor (0, 0) and size 100 by 40, position (10, 10) asks for the centre (60, 30).
        return view_->setCenter({position.x + (0.5 - anchorPoint_.x) * s.width, position.y + (0.5 - anchorPoint_.y) * s.height});
    }
    if (position == position_) return;
    position_ = position;
    requestFrame();
}

void CALayer::setAnchorPoint(CGPoint anchor) {
    // position_ stays, so frame() moves: going from the middle to (0, 0) shifts an untransformed
    // layer 100 wide by 50 to the right.
    anchorPoint_ = anchor;
    requestFrame();
}

CGRect CALayer::frame() const {
    return CGRectApplyAffineTransform(bounds_, toSuperlayer(modelGeometry(*this)));
}

void CALayer::setFrame(CGRect frame) {
    frame = CGRectStandardize(frame);
    CGSize size = frame.size;
    CGAffineTransform t = affineTransform();
    // With a scale of 2, a frame 100 wide gives bounds 50 wide; a mirroring scale of -2 gives the
    // same, hence the fabs.
    if (!CGAffineTransformIsIdentity(t)) {
        // Scales keep the frame the box of the transformed bounds; other
        // transforms keep the bounds and only move.
        if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) size = CGSizeMake(size.width / std::fabs(t.a), size.height / std::fabs(t.d));
        else size = bounds_.size;
    }
    CGPoint position{frame.origin.x + anchorPoint_.x * frame.size.width, frame.origin.y + anchorPoint_.y * frame.size.height};
    if (view_) {
        // The view takes the frame as given; the size and position worked out above serve only
        // layers without a view.
        view_->setFrame(frame);
        return;
    }
    // The bounds origin is kept, so a scrolled layer stays scrolled.
    setBounds(CGRectMake(bounds_.origin.x, bounds_.origin.y, size.width, size.height));
    setPosition(position);
}

void CALayer::setTransform(const CATransform3D& transform) {
    if (view_) {
        view_->setTransform(CATransform3DGetAffineTransform(transform));
        // The view gets only the affine part. Storing the whole matrix after its call makes
        // transform() return exactly what was set.
        transform_ = transform;
        return;
    }
    if (transform == transform_) return;
    transform_ = transform;
    requestFrame();
}

void CALayer::setSublayerTransform(const CATransform3D& transform) {
    sublayerTransform_ = transform;
    requestFrame();
}

CGAffineTransform CALayer::transformToSuperlayer() const {
    CGAffineTransform t = toSuperlayer(modelGeometry(*this));
    // The superlayer's sublayer transform comes after the layer's own mapping, the same order in
    // which body and tree apply them, so conversion and hit testing match the drawn model.
    if (superlayer_) t = CGAffineTransformConcat(t, sublayerMap(*superlayer_, superlayer_->bounds_));
    return t;
}

namespace {

// Multiplies the maps from the layer upwards and ends in the space in which the root's position is
// given.
CGAffineTransform toRoot(const CALayer* layer) {
    CGAffineTransform t = CGAffineTransformIdentity;
    for (const CALayer* l = layer; l; l = l->superlayer()) t = CGAffineTransformConcat(t, l->transformToSuperlayer());
    return t;
}

} // namespace

// Goes up to the root's space and down again by the inverse of the other layer's path. For
// untransformed siblings with corners at x = 10 and x = 40, x = 5 in the first is 15 above and -25
// in the second.
CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* layer) const {
    CGAffineTransform t = toRoot(this);
    if (layer) t = CGAffineTransformConcat(t, CGAffineTransformInvert(toRoot(layer)));
    return CGPointApplyAffineTransform(point, t);
}

CGPoint CALayer::convertPointFromLayer(CGPoint point, const CALayer* layer) const {
    CGAffineTransform t = layer ? toRoot(layer) : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(toRoot(this)));
    return CGPointApplyAffineTransform(point, t);
}

CGRect CALayer::convertRectToLayer(CGRect rect, const CALayer* layer) const {
    CGAffineTransform t = toRoot(this);
    if (layer) t = CGAffineTransformConcat(t, CGAffineTransformInvert(toRoot(layer)));
    // Under a rotation the result is the bounding box of the turned rect, so converting there and
    // back can give a larger one.
    return CGRectApplyAffineTransform(rect, t);
}

CGRect CALayer::convertRectFromLayer(CGRect rect, const CALayer* layer) const {
    CGAffineTransform t = layer ? toRoot(layer) : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(toRoot(this)));
    return CGRectApplyAffineTransform(rect, t);
}

bool CALayer::containsPoint(CGPoint point) const { return CGRectContainsPoint(bounds_, point); }

Ref<CALayer> CALayer::hitTest(CGPoint point) {
    // Only hiding rules a layer out; opacity is not looked at, unlike in tree.
    if (hidden_) return nullptr;
    CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(transformToSuperlayer()));
    bool inside = containsPoint(local);
    // Without masking, sublayers are still tried when the point is outside, as they may reach out
    // of the bounds.
    if (masksToBounds_ && !inside) return nullptr;
    std::vector<Ref<CALayer>> sublayers = sublayers_;
    // The last sublayer is drawn on top, so it is asked first, and a sublayer that is hit wins
    // over this layer.
    for (auto it = sublayers.rbegin(); it != sublayers.rend(); ++it)
        if (Ref<CALayer> hit = (*it)->hitTest(local)) return hit;
    return inside ? self<CALayer>() : nullptr;
}

// --- Tree -------------------------------------------------------------------------

bool CALayer::isDescendantOf(const CALayer* layer) const {
    // The walk starts at the layer itself, so a layer counts as its own descendant.
    for (const CALayer* l = this; l; l = l->superlayer_)
        if (l == layer) return true;
    return false;
}

void CALayer::detachFromSuperlayer() {
    if (!superlayer_) return;
    auto& list = superlayer_->sublayers_;
    auto it = std::find_if(list.begin(), list.end(), [&](const Ref<CALayer>& l) { return l.get() == this; });
    // Erasing may drop the last reference to this layer, and superlayer_ is written after it, so
    // callers must hold a reference of their own.
    if (it != list.end()) list.erase(it);
    superlayer_ = nullptr;
}

void CALayer::insertAt(const Ref<CALayer>& layer, size_t index) {
    if (!layer || layer.get() == this) return;
    // An ancestor placed under its own descendant would make a ring, and walks up or down the tree
    // would not end.
    if (isDescendantOf(layer.get())) throw std::logic_error("CALayer: a layer cannot become its own sublayer");
    Ref<CALayer> keep = layer;
    if (layer->superlayer_ == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        size_t from = size_t(it - sublayers_.begin());
        // Removal shifts later entries down by one. Moving A to index 2 in [A, B, C] becomes index
        // 1 of [B, C], giving [B, A, C].
        if (index > from) --index;
    }
    layer->detachFromSuperlayer();
    // An index past the end means the end.
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(std::min(index, sublayers_.size())), layer);
    layer->superlayer_ = this;
    requestFrame();
}

void CALayer::setSublayers(const std::vector<Ref<CALayer>>& sublayers) {
    // A copy, because each removal edits sublayers_.
    std::vector<Ref<CALayer>> old = sublayers_;
    for (const Ref<CALayer>& layer : old) layer->removeFromSuperlayer();
    for (const Ref<CALayer>& layer : sublayers) addSublayer(layer);
}

void CALayer::addSublayer(const Ref<CALayer>& layer) { insertAt(layer, sublayers_.size()); }

void CALayer::insertSublayerAtIndex(const Ref<CALayer>& layer, size_t index) { insertAt(layer, index); }

void CALayer::insertSublayerBelow(const Ref<CALayer>& layer, const CALayer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const Ref<CALayer>& l) { return l.get() == sibling; });
    insertAt(layer, it == sublayers_.end() ? 0 : size_t(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const Ref<CALayer>& layer, const CALayer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const Ref<CALayer>& l) { return l.get() == sibling; });
    insertAt(layer, it == sublayers_.end() ? sublayers_.size() : size_t(it - sublayers_.begin()) + 1);
}

void CALayer::replaceSublayerWith(const CALayer* old, const Ref<CALayer>& replacement) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const Ref<CALayer>& l) { return l.get() == old; });
    if (it == sublayers_.end() || !replacement || replacement.get() == old) return;
    // insertAt corrects this index when the replacement is already an earlier sublayer: putting A
    // in place of C in [A, B, C] gives [B, A].
    size_t index = size_t(it - sublayers_.begin());
    Ref<CALayer> gone = *it;
    gone->removeFromSuperlayer();
    insertAt(replacement, index);
}

void CALayer::removeFromSuperlayer() {
    if (!superlayer_) return;
    Ref<CALayer> keep = self<CALayer>();
    detachFromSuperlayer();
    requestFrame();
}

// --- Appearance --------------------------------------------------------------------

void CALayer::setHidden(bool hidden) {
    if (view_) return view_->setHidden(hidden);
    hidden_ = hidden;
    requestFrame();
}

void CALayer::setMasksToBounds(bool masks) {
    if (view_) return view_->setClipsToBounds(masks);
    masksToBounds_ = masks;
    requestFrame();
}

void CALayer::setCornerRadius(CGFloat radius) {
    // NaN compares false with everything and would slip through the cap in body, so it becomes 0.
    // Large radii are stored as given and capped only in drawing.
    cornerRadius_ = std::isnan(radius) ? 0 : radius;
    requestFrame();
}

void CALayer::setBorderWidth(CGFloat width) {
    // With 0 as its first argument, std::max returns 0 for NaN too.
    borderWidth_ = std::max<CGFloat>(0, width);
    requestFrame();
}

void CALayer::setBorderColor(std::optional<CGColor> color) {
    borderColor_ = std::move(color);
    requestFrame();
}

void CALayer::setBackgroundColor(std::optional<CGColor> color) {
    if (view_) return view_->setBackgroundColor(color ? UIColor::colorWithCGColor(*color) : nullptr);
    backgroundColor_ = std::move(color);
    requestFrame();
}

void CALayer::setOpacity(float opacity) {
    // Clamped before the hand-over, so that the view gets the limited value as well.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (view_) return view_->setAlpha(opacity);
    opacity_ = opacity;
    requestFrame();
}

void CALayer::setContentsScale(CGFloat scale) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0)) return;
    contentsScale_ = scale;
    setNeedsDisplay();
}

// --- Layout and display ------------------------------------------------------------

void CALayer::setNeedsLayout() {
    needsLayout_ = true;
    if (view_) view_->setNeedsLayout();
    requestFrame();
}

void CALayer::layoutIfNeeded() {
    Ref<CALayer> keep = self<CALayer>();
    if (needsLayout_) {
        // Cleared before the call, so a request made during layoutSublayers survives for the next
        // pass.
        needsLayout_ = false;
        layoutSublayers();
    }
    std::vector<Ref<CALayer>> sublayers = sublayers_;
    // Sublayers with a view are passed over; tree lays them out when it reaches them. One that
    // needs nothing itself is still entered if it has sublayers, since one further down may need
    // layout.
    for (const Ref<CALayer>& sublayer : sublayers)
        if (!sublayer->view_ && (sublayer->needsLayout_ || !sublayer->sublayers_.empty())) sublayer->layoutIfNeeded();
}

void CALayer::layoutSublayers() {
    if (delegate_) delegate_->layoutSublayersOfLayer(*this);
}

void CALayer::setNeedsDisplay() {
    needsDisplay_ = true;
    if (view_) view_->setNeedsDisplay();
    requestFrame();
}

void CALayer::drawInContext(CGContext& context) {
    if (delegate_) delegate_->drawLayerInContext(*this, context);
}

void CALayer::renderInContext(CGContext& context) {
    Ref<CGContext> ref = context.self<CGContext>();
    Draw{ref, false, 0}.tree(*this, false);
}

void CALayer::renderPresentation(CALayer& layer, CGContext& context) {
    Ref<CGContext> ref = context.self<CGContext>();
    // The clock is read once, so that layer animations throughout the pass are drawn for the same
    // moment.
    Draw{ref, true, detail::Animator::shared().now()}.tree(layer, true);
}

// --- Animations ----------------------------------------------------------------------

void CALayer::addAnimation(const Ref<CAAnimation>& animation, const std::string& givenKey) {
    if (!animation) return;
    auto& animator = detail::Animator::shared();
    std::string key = givenKey;
    if (key.empty()) {
        // Tries animation-0, animation-1 and so on until a key is free.
        for (int n = 0; key.empty() || animationForKey(key); ++n) key = "animation-" + std::to_string(n);
    }
    // The earlier animation ends as unfinished, and its handler runs before the new one is added.
    if (animationForKey(key)) removeAnimationForKey(key);
    if (auto* transition = dynamic_cast<CATransition*>(animation.get())) {
        // The look until now, drawn as the model stands.
        CGFloat scale = UIScreen::mainScreen()->scale();
        // The snapshot is taken now, so a transition has to be added before the layer is changed.
        // If no context can be made there is no snapshot, and transitionOf passes the transition
        // over.
        if (Ref<CGContext> c = CGContext::createImageContext(bounds_.size, false, scale)) {
            // Brings the corner of the bounds to the image's origin, which matters when the bounds
            // are scrolled.
            c->translateCTM(-bounds_.origin.x, -bounds_.origin.y);
            renderInContext(*c);
            transition->setSnapshot(c->makeImage(), scale);
        }
    }
    auto running = std::make_shared<Running>();
    running->animation = animation;
    running->start = animator.now() + animation->beginTime();
    animations_.emplace_back(key, running);
    // The delay counts towards the end: a begin time of 0.5 and 2 seconds of activity give 2.5.
    double total = animation->beginTime() + animation->activeDuration();
    bool forever = std::isinf(total);
    // A never-ending animation has no end for the instant clock to jump to.
    if (!(forever && animator.clock() == detail::AnimationClock::Instant)) {
        // Held weakly, as a strong reference in the ticker would keep the layer alive for as long
        // as an endless animation runs.
        Weak<CALayer> weak = self<CALayer>();
        std::weak_ptr<Running> weakRunning = running;
        running->ticker = animator.addTicker([weak, weakRunning, key, total](double elapsed) {
            Ref<CALayer> layer = weak.lock();
            auto r = weakRunning.lock();
            if (!layer || !r || r->ended) return false;
            if (elapsed >= total) {
                // Returning false already ends this ticker; the zero keeps finishAnimation from
                // removing it while it is running.
                r->ticker = 0;
                layer->finishAnimation(key, true);
                return false;
            }
            requestFrame();
            return true;
        }, total);
    }
    requestFrame();
}

void CALayer::finishAnimation(const std::string& key, bool finished) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == animations_.end()) return;
    // Keeps the animation and its handler alive after the entry is erased.
    std::shared_ptr<Running> running = it->second;
    running->ended = true;
    if (running->ticker) detail::Animator::shared().removeTicker(running->ticker);
    running->ticker = 0;
    // An animation that ran to its end and is to be kept stays in the list, where geometryOf goes
    // on applying it.
    if (!finished || running->animation->isRemovedOnCompletion()) animations_.erase(it);
    requestFrame();
    // The handler comes last, when the list and ticker are settled, as it may add or remove
    // animations itself.
    if (const auto& handler = running->animation->didStop()) handler(finished);
}

Ref<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (const auto& [k, running] : animations_)
        if (k == key) return running->animation;
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) { finishAnimation(key, false); }

// Each round takes the front afresh, because handlers may change the list; an animation added by
// one of them is removed too.
void CALayer::removeAllAnimations() {
    while (!animations_.empty()) finishAnimation(animations_.front().first, false);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, running] : animations_) keys.push_back(key);
    return keys;
}

} // namespace zd
