// CHAnnotationHostLayer: a chart layer that shows annotations.
//
// It owns a list of annotations, keeps each one's content layer among its
// sublayers but out of the automatic layout, and places the content again
// after every layout. The bordered layer (so the graph, the plot area frame
// and the legend), the plot area and the plots derive from it.
#pragma once

#include "charts/CHLayer.h"

#include <vector>

namespace zd {

class CHAnnotation;

class CHAnnotationHostLayer : public CHLayer {
public:
    explicit CHAnnotationHostLayer(CGRect frame = {});

    std::vector<Ref<CHAnnotation>> annotations() const { return annotations_; }
    // Null is ignored; the annotation's content joins this layer and is placed.
    void addAnnotation(const Ref<CHAnnotation>& annotation);
    // Raises CHException for an annotation this layer does not hold.
    void removeAnnotation(const Ref<CHAnnotation>& annotation);
    void removeAllAnnotations();

    std::unordered_set<const CALayer*> sublayersExcludedFromAutomaticLayout() const override;
    void layoutSublayers() override;

    std::string classForCoder() const override { return "CHAnnotationHostLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    std::vector<Ref<CHAnnotation>> annotations_;
};

} // namespace zd
