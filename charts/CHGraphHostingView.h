// CHGraphHostingView: the view that shows one graph in a screen.
//
// Normally the graph's layer tree hangs under the view's layer, flipped by
// the layer's sublayer transform so that chart layers have y pointing up,
// and the window draws it with the rest of the screen; the graph's frame
// follows the view's frame. With collapsesLayers on, the graph leaves the
// tree and the view draws it into its own drawRect whenever the graph posts
// CHGraphNeedsRedrawNotification. Touches become the graph's pointer
// events; a pinch scales the graph's interactive plot spaces about the
// fingers.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIView.h"

namespace zd {

class CHGraph;
class UIPinchGestureRecognizer;

class CHGraphHostingView : public UIView {
public:
    explicit CHGraphHostingView(CGRect frame = {});
    ~CHGraphHostingView() override;

    const Ref<CHGraph>& hostedGraph() const { return hostedGraph_; }
    void setHostedGraph(const Ref<CHGraph>& graph);
    bool collapsesLayers() const { return collapsesLayers_; }
    void setCollapsesLayers(bool collapses);
    bool allowPinchScaling() const { return allowPinchScaling_; }
    void setAllowPinchScaling(bool allow);
    const Ref<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinchGestureRecognizer_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void handlePinchGesture(UIPinchGestureRecognizer* recognizer);

    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return collapsesLayers_; }
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

private:
    void updateNotifications();
    // A point in the view to the graph's coordinates.
    CGPoint graphPoint(CGPoint viewPoint) const;
    CGPoint touchPoint(const UITouchSet& touches, UIEvent* event) const;

    Ref<CHGraph> hostedGraph_;
    Ref<UIPinchGestureRecognizer> pinchGestureRecognizer_;
    ObservationToken redrawObservation_;
    bool collapsesLayers_ = false;
    bool allowPinchScaling_ = false;
};

} // namespace zd
