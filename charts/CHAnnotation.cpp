/*
 * Keeps an annotation's content layer inside its host layer and stores the geometry it is shown
 * with. The content and the host may be set in either order: each setter takes the content out of
 * its old superlayer, then adds it to the host once both are known. The geometry setters only
 * store the value and ask the content for a layout. The host is held weakly, so it can be gone at
 * any call.
 */
#include "charts/CHAnnotation.h"

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHCoderExtensions.h"
#include "charts/detail/CHCoding.h"

#include <cstdio>

namespace zd {

namespace {
// Registers the class under its archive name during static initialisation.
const bool registered = detail::registerChartClass<CHAnnotation>("CHAnnotation");
} // namespace

CHAnnotation::~CHAnnotation() {
    // The content leaves the tree with the annotation that owns it.
    if (contentLayer_ && !host_.expired()) contentLayer_->removeFromSuperlayer();
}

void CHAnnotation::setContentLayer(const Ref<CHLayer>& layer) {
    (void)registered;
    if (layer == contentLayer_) return;
    if (contentLayer_) contentLayer_->removeFromSuperlayer();
    contentLayer_ = layer;
    if (contentLayer_)
        if (Ref<CHAnnotationHostLayer> host = host_.lock()) host->addSublayer(contentLayer_);
}

void CHAnnotation::setAnnotationHostLayer(const Ref<CHAnnotationHostLayer>& host) {
    if (host == host_.lock()) return;
    if (contentLayer_) contentLayer_->removeFromSuperlayer();
    host_ = host;
    if (contentLayer_ && host) host->addSublayer(contentLayer_);
}

void CHAnnotation::setContentAnchorPoint(CGPoint point) {
    if (point == contentAnchorPoint_) return;
    contentAnchorPoint_ = point;
    if (contentLayer_) contentLayer_->setNeedsLayout();
}

void CHAnnotation::setDisplacement(CGPoint displacement) {
    if (displacement == displacement_) return;
    displacement_ = displacement;
    if (contentLayer_) contentLayer_->setNeedsLayout();
}

void CHAnnotation::setRotation(CGFloat rotation) {
    if (rotation == rotation_) return;
    rotation_ = rotation;
    if (contentLayer_) contentLayer_->setNeedsLayout();
}

// The content layer must be set, since it is used here without a check. Anchor, position and
// rotation are written before pixelAlign(), which has to work on the final geometry. The
// displacement is not read here, so the position must already include it.
void CHAnnotation::placeContent(CGPoint position) {
    contentLayer_->setAnchorPoint(contentAnchorPoint_);
    contentLayer_->setPosition(position);
    contentLayer_->setTransform(CATransform3DMakeRotation(rotation_, 0, 0, 1));
    contentLayer_->pixelAlign();
    contentLayer_->setNeedsDisplay();
}

std::string CHAnnotation::description() const {
    char head[48];
    std::snprintf(head, sizeof head, "<CHAnnotation %p>", static_cast<const void*>(this));
    return std::string("<") + head + " {" + (contentLayer_ ? contentLayer_->description() : std::string("(null)")) + "}>";
}


void CHAnnotation::encodeWithCoder(NSCoder& coder) const {
    coder.encodeConditionalObject(host_.lock(), "CHAnnotation.annotationHostLayer");
    coder.encodeObject(contentLayer_, "CHAnnotation.contentLayer");
    encodeCHPoint(coder, contentAnchorPoint_, "CHAnnotation.contentAnchorPoint");
    encodeCHPoint(coder, displacement_, "CHAnnotation.displacement");
    encodeCGFloat(coder, rotation_, "CHAnnotation.rotation");
}

void CHAnnotation::decodeProperties(NSCoder& coder) {
    // The content is already among the host's decoded sublayers.
    host_ = coder.decodeObjectOfClass<CHAnnotationHostLayer>("CHAnnotation.annotationHostLayer");
    // Assigned directly, because setContentLayer() would add the layer to the host a second time.
    contentLayer_ = coder.decodeObjectOfClass<CHLayer>("CHAnnotation.contentLayer");
    contentAnchorPoint_ = decodeCHPointForKey(coder, "CHAnnotation.contentAnchorPoint");
    displacement_ = decodeCHPointForKey(coder, "CHAnnotation.displacement");
    rotation_ = decodeCGFloatForKey(coder, "CHAnnotation.rotation");
}

} // namespace zd
