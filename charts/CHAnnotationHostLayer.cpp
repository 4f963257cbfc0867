/*
 * Holds a layer's annotations and keeps their content placed. Adding one links it to this layer,
 * which moves its content into the sublayers, and places it at once; removing one clears the link,
 * which takes the content out again. Their content is left out of the automatic layout, so the
 * base layout does not overwrite the positions the annotations compute.
 */
#include "charts/CHAnnotationHostLayer.h"

#include "charts/CHAnnotation.h"
#include "charts/CHExceptions.h"
#include "charts/detail/CHCoding.h"

#include <algorithm>

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHAnnotationHostLayer>("CHAnnotationHostLayer");
} // namespace

CHAnnotationHostLayer::CHAnnotationHostLayer(CGRect frame) : CHLayer(frame) { (void)registered; }

void CHAnnotationHostLayer::addAnnotation(const Ref<CHAnnotation>& annotation) {
    if (!annotation) return;
    annotations_.push_back(annotation);
    annotation->setAnnotationHostLayer(self<CHAnnotationHostLayer>());
    annotation->positionContentLayer();
}

void CHAnnotationHostLayer::removeAnnotation(const Ref<CHAnnotation>& annotation) {
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) {
        // Null can land here too, hence the guarded lookup of the host for the message.
        Ref<CHAnnotationHostLayer> host = annotation ? annotation->annotationHostLayer() : nullptr;
        CHRaise(CHExceptionName, "Tried to remove CHAnnotation from " + description() + ". Host layer was " +
                                     (host ? host->description() : std::string("(null)")) + ".");
    }
    annotation->setAnnotationHostLayer(nullptr);
    annotations_.erase(std::find(annotations_.begin(), annotations_.end(), annotation));
}

void CHAnnotationHostLayer::removeAllAnnotations() {
    // Walks a copy, so the loop stays valid if unlinking an annotation changes annotations_.
    std::vector<Ref<CHAnnotation>> list = annotations_;
    for (const Ref<CHAnnotation>& annotation : list) annotation->setAnnotationHostLayer(nullptr);
    annotations_.clear();
}

std::unordered_set<const CALayer*> CHAnnotationHostLayer::sublayersExcludedFromAutomaticLayout() const {
    std::unordered_set<const CALayer*> excluded = CHLayer::sublayersExcludedFromAutomaticLayout();
    for (const Ref<CHAnnotation>& annotation : annotations_)
        if (annotation->contentLayer()) excluded.insert(annotation->contentLayer().get());
    return excluded;
}

void CHAnnotationHostLayer::layoutSublayers() {
    // The base layout goes first, so the annotations are placed against sublayers that have
    // settled.
    CHLayer::layoutSublayers();
    std::vector<Ref<CHAnnotation>> list = annotations_;
    for (const Ref<CHAnnotation>& annotation : list) annotation->positionContentLayer();
}


void CHAnnotationHostLayer::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeObjects(detail::objectList(annotations_), "CHAnnotationHostLayer.mutableAnnotations");
}

void CHAnnotationHostLayer::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    // Filled directly: each annotation decodes its own host and content, so addAnnotation() is not
    // needed.
    annotations_ = detail::decodeList<CHAnnotation>(coder, "CHAnnotationHostLayer.mutableAnnotations");
}

} // namespace zd
