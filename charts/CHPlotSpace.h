// CHPlotSpace: maps data coordinates to points in the plot area and back.
//
// The abstract base holds the identity, the owning graph (not owned), a
// delegate that may veto or adjust interaction, and whether dragging and
// pinching may change the mapping. A plot point is one value per plot
// coordinate (x first): decimals for exact work, doubles for speed. View
// points are in the plot area's own coordinates, y upward. CHXYPlotSpace
// is the concrete two-dimensional space.
#pragma once

#include "charts/CHDefinitions.h"
#include "charts/CHResponder.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <vector>

namespace zd {

class CHGraph;
class CHPlot;
class CHPlotRange;
class CHPlotSpace;

enum class CHScaleKind : int { Linear = 0, Logarithmic = 1 };

inline constexpr const char* CHPlotSpaceCoordinateMappingDidChangeNotification =
    "CHPlotSpaceCoordinateMappingDidChangeNotification";

// Every operation is optional: the defaults mean "not answered", and the
// space then behaves as if there were no delegate.
class CHPlotSpaceDelegate {
public:
    virtual ~CHPlotSpaceDelegate() = default;
    // Each should-handle answer: nullopt when not answered.
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceDownEvent(CHPlotSpace&, UIEvent*, CGPoint) { return {}; }
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceUpEvent(CHPlotSpace&, UIEvent*, CGPoint) { return {}; }
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceDraggedEvent(CHPlotSpace&, UIEvent*, CGPoint) { return {}; }
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceCancelledEvent(CHPlotSpace&, UIEvent*) { return {}; }
    virtual std::optional<bool> plotSpaceShouldScaleByAboutPoint(CHPlotSpace&, CGFloat, CGPoint) { return {}; }
    virtual std::optional<CGPoint> plotSpaceWillDisplaceBy(CHPlotSpace&, CGPoint) { return {}; }
    // The range to use instead of the proposed one; null when not answered.
    virtual Ref<CHPlotRange> plotSpaceWillChangePlotRangeToForCoordinate(CHPlotSpace&, const Ref<CHPlotRange>&, CHPlotCoordinate) {
        return nullptr;
    }
    virtual void plotSpaceDidChangePlotRangeForCoordinate(CHPlotSpace&, CHPlotCoordinate) {}
};

class CHPlotSpace : public Object, public CHResponder, public NSCoding {
public:
    CHPlotSpace();

    Ref<CHGraph> graph() const { return graph_.lock(); }
    void setGraph(const Ref<CHGraph>& graph) { graph_ = graph; }
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }
    // Not owned; the delegate clears itself before it goes.
    CHPlotSpaceDelegate* delegate() const { return delegate_; }
    void setDelegate(CHPlotSpaceDelegate* delegate) { delegate_ = delegate; }
    bool allowsUserInteraction() const { return allowsUserInteraction_; }
    void setAllowsUserInteraction(bool allows) { allowsUserInteraction_ = allows; }

    // A delegate's veto counts as handled.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // The mapping, answered with zeros, none or linear by the base.
    virtual CGPoint plotAreaViewPointForPlotPoint(const std::vector<NSDecimal>& plotPoint);
    virtual CGPoint plotAreaViewPointForDoublePrecisionPlotPoint(const std::vector<double>& plotPoint);
    virtual std::vector<NSDecimal> plotPointForPlotAreaViewPoint(CGPoint point);
    virtual std::vector<double> doublePrecisionPlotPointForPlotAreaViewPoint(CGPoint point);
    virtual void setPlotRangeForCoordinate(const Ref<CHPlotRange>& range, CHPlotCoordinate coordinate);
    virtual Ref<CHPlotRange> plotRangeForCoordinate(CHPlotCoordinate coordinate) const;
    virtual void setScaleTypeForCoordinate(CHScaleKind scaleType, CHPlotCoordinate coordinate);
    virtual CHScaleKind scaleTypeForCoordinate(CHPlotCoordinate coordinate) const;
    virtual void scaleToFitPlots(const std::vector<Ref<CHPlot>>& plots);
    virtual void scaleByAboutPoint(CGFloat scale, CGPoint point);

    // The delegate is not archived: it is no archivable object here.

    std::string classForCoder() const override { return "CHPlotSpace"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Weak<CHGraph> graph_;
    Value identifier_;
    CHPlotSpaceDelegate* delegate_ = nullptr;
    bool allowsUserInteraction_ = false;
};

} // namespace zd
