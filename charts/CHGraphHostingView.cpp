/*
 * Keeps one graph in one of two states: attached as a sublayer of the view's layer, or detached
 * and painted by drawRect into the current context. The setters for the graph and for collapsing
 * switch between these states and end in updateNotifications, which subscribes to redraw requests
 * only while detached. Touches and pinches take one path in both states: a view point is turned
 * into graph coordinates by graphPoint, which lays the graph out first, and the result goes to the
 * graph or its plot spaces.
 */
#include "charts/CHGraphHostingView.h"

#include "charts/CHGraph.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"

namespace zd {

CHGraphHostingView::CHGraphHostingView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    // Goes through the setter because the member starts false; the setter returns early on an
    // unchanged value, so it creates the recognizer only on a real change.
    setAllowPinchScaling(true);
    // This flips sublayers only, not the view's own drawing, which is why drawRect applies a flip
    // of its own.
    layer()->setSublayerTransform(CATransform3DMakeScale(1, -1, 1));
}

CHGraphHostingView::~CHGraphHostingView() {
    // The recognizer's action points at this view; it must not outlive it.
    if (pinchGestureRecognizer_) pinchGestureRecognizer_->removeTarget(nullptr);
}

// The old graph leaves the layer tree before its reference is replaced. When collapsed, no frame
// is set here, since drawRect sets it; the redraw is requested for a null graph too, so that the
// old picture goes away.
void CHGraphHostingView::setHostedGraph(const Ref<CHGraph>& graph) {
    if (graph == hostedGraph_) return;
    if (hostedGraph_) hostedGraph_->removeFromSuperlayer();
    hostedGraph_ = graph;
    if (hostedGraph_) {
        Ref<UIScreen> screen = UIScreen::mainScreen();
        CGFloat scale = screen ? screen->scale() : 1.0;
        // A missing screen or a scale of zero falls back to 1.0, so the graph's contents scale is
        // always positive.
        hostedGraph_->setContentsScale(scale > 0 ? scale : 1.0);
    }
    if (!collapsesLayers_ && hostedGraph_) {
        hostedGraph_->setFrame(layer()->bounds());
        layer()->addSublayer(hostedGraph_);
    } else if (collapsesLayers_) {
        setNeedsDisplay();
    }
    updateNotifications();
}

void CHGraphHostingView::setCollapsesLayers(bool collapses) {
    if (collapses == collapsesLayers_) return;
    collapsesLayers_ = collapses;
    if (!collapses && hostedGraph_) {
        layer()->addSublayer(hostedGraph_);
    } else if (collapses) {
        if (hostedGraph_) hostedGraph_->removeFromSuperlayer();
        setNeedsDisplay();
    }
    updateNotifications();
}

// Must run after either the graph or the collapse flag has changed, as it reads both. Dropping the
// old token first ends the subscription to a previous graph; the new one listens to the current
// graph alone.
void CHGraphHostingView::updateNotifications() {
    redrawObservation_.reset();
    if (!collapsesLayers_ || !hostedGraph_) return;
    // The token dies with the view, so the callback never outlives it.
    redrawObservation_ = NotificationCenter::defaultCenter().observe(
        CHGraphNeedsRedrawNotification, [this](const Notification&) { setNeedsDisplay(); }, hostedGraph_);
}

void CHGraphHostingView::setAllowPinchScaling(bool allow) {
    if (allow == allowPinchScaling_) return;
    allowPinchScaling_ = allow;
    if (allow) {
        // The action captures a bare pointer to the view, so the target has to be removed before
        // the recognizer is let go, here and in the destructor: others may still hold a reference
        // to it.
        pinchGestureRecognizer_ = make<UIPinchGestureRecognizer>(UIAction([this](Object* sender) {
            handlePinchGesture(dynamic_cast<UIPinchGestureRecognizer*>(sender));
        }));
        addGestureRecognizer(pinchGestureRecognizer_);
    } else if (pinchGestureRecognizer_) {
        pinchGestureRecognizer_->removeTarget(nullptr);
        removeGestureRecognizer(pinchGestureRecognizer_);
        pinchGestureRecognizer_ = nullptr;
    }
}

// --- Geometry ------------------------------------------------------------------------

void CHGraphHostingView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    if (!hostedGraph_) return;
    hostedGraph_->setNeedsLayout();
    if (!collapsesLayers_) hostedGraph_->setFrame(bounds());
    else setNeedsDisplay();
}

void CHGraphHostingView::setBounds(CGRect bounds) {
    UIView::setBounds(bounds);
    if (!hostedGraph_) return;
    hostedGraph_->setNeedsLayout();
    if (collapsesLayers_) setNeedsDisplay();
}

// --- Drawing -------------------------------------------------------------------------

void CHGraphHostingView::drawRect(CGRect) {
    if (!collapsesLayers_ || !hostedGraph_) return;
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    // Moves the origin to the bottom edge and turns y upwards. In a view 200 high, graph y 170
    // lands at view y 200 - 170 = 30.
    context->translateCTM(0, bounds().size.height);
    context->scaleCTM(1, -1);
    hostedGraph_->setFrame(bounds());
    hostedGraph_->layoutAndRenderInContext(*context);
    context->restoreGState();
}

// --- Touches and pinches -------------------------------------------------------------

CGPoint CHGraphHostingView::graphPoint(CGPoint viewPoint) const {
    if (!hostedGraph_) return viewPoint;
    // An event may come before the next frame lays the graph out; map it
    // against the geometry the graph is about to have.
    hostedGraph_->layoutIfNeeded();
    // The detached graph has no layer path to convert through, so the flip is done by hand, as the
    // inverse of the one in drawRect: with height 200, view y 30 becomes 170.
    if (collapsesLayers_) return {viewPoint.x, frame().size.height - viewPoint.y};
    return layer()->convertPointToLayer(viewPoint, hostedGraph_.get());
}

// Prefers the event's touches that belong to this view and falls back to the set passed in. With
// several touches the first one counts; with none the point is zero.
CGPoint CHGraphHostingView::touchPoint(const UITouchSet& touches, UIEvent* event) const {
    UITouchSet mine = event ? event->touchesForView(this) : UITouchSet{};
    if (mine.empty()) mine = touches;
    return mine.empty() ? CGPointZero : mine.front()->locationInView(this);
}

void CHGraphHostingView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // A second finger is the start of a pinch, not a press.
    if (event && event->allTouches().size() > 1) return;
    if (hostedGraph_) hostedGraph_->pointingDeviceDownEvent(event, graphPoint(touchPoint(touches, event)));
}

void CHGraphHostingView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (hostedGraph_) hostedGraph_->pointingDeviceDraggedEvent(event, graphPoint(touchPoint(touches, event)));
}

void CHGraphHostingView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (hostedGraph_) hostedGraph_->pointingDeviceUpEvent(event, graphPoint(touchPoint(touches, event)));
}

void CHGraphHostingView::touchesCancelled(const UITouchSet&, UIEvent* event) {
    if (hostedGraph_) hostedGraph_->pointingDeviceCancelledEvent(event);
}

void CHGraphHostingView::handlePinchGesture(UIPinchGestureRecognizer* recognizer) {
    if (!recognizer) return;
    if (hostedGraph_) {
        CGPoint point = graphPoint(recognizer->locationInView(this));
        Ref<CHPlotAreaFrame> frame = hostedGraph_->plotAreaFrame();
        Ref<CHPlotArea> area = frame ? frame->plotArea() : nullptr;
        if (area) point = hostedGraph_->convertPointToLayer(point, area.get());
        CGFloat scale = recognizer->scale();
        // Walks a copy of the list, so a change to the graph's plot spaces during scaling can't
        // invalidate the loop. The scale is relative to the last callback: steps of 1.2 and 1.1
        // give 1.32 in total, whereas without the reset below the second would arrive as 1.32 and
        // compound to 1.584.
        for (const Ref<CHPlotSpace>& space : std::vector<Ref<CHPlotSpace>>(hostedGraph_->allPlotSpaces()))
            if (space->allowsUserInteraction()) space->scaleByAboutPoint(scale, point);
    }
    // Each callback then carries only the change since the one before.
    recognizer->setScale(1.0);
}

} // namespace zd
