/*
 * Paints a rectangle or the context's current path with a colour, a gradient or an image. The
 * factories wrap the content in the matching kind, whose two fill methods do the drawing; the base
 * class draws nothing. Each kind archives its content under its own key, and decoding tries those
 * keys in turn to find the kind again.
 */
#include "charts/CHFill.h"

#include "charts/CHColor.h"
#include "charts/CHGradient.h"
#include "charts/CHImage.h"
#include "platform/graphics/CGContext.h"

namespace zd {

namespace {

// The archive keys keep the names the kinds have always been stored under.
constexpr const char* ColorKey = "_CHFillColor.fillColor";
constexpr const char* GradientKey = "_CHFillGradient.fillGradient";
constexpr const char* ImageKey = "_CHFillImage.fillImage";

const bool registered = (NSCoder::registerClass("CHFill", [](NSCoder& coder) -> Ref<Object> {
                             return CHFill::initWithCoder(coder);
                         }),
                         true);

} // namespace

Ref<CHFill> CHFill::fillWithColor(Ref<CHColor> color) {
    (void)registered;
    return make<CHFillColor>(std::move(color));
}
Ref<CHFill> CHFill::fillWithGradient(Ref<CHGradient> gradient) { return make<CHFillGradient>(std::move(gradient)); }
Ref<CHFill> CHFill::fillWithImage(Ref<CHImage> image) { return make<CHFillImage>(std::move(image)); }

Ref<CHFill> CHFill::initWithCoder(NSCoder& coder) {
    // The first key that yields an object decides the kind. When none does, the result is a base
    // fill, which draws nothing and whose copy is nullptr.
    if (auto color = coder.decodeObjectOfClass<CHColor>(ColorKey)) return fillWithColor(color);
    if (auto gradient = coder.decodeObjectOfClass<CHGradient>(GradientKey)) return fillWithGradient(gradient);
    if (auto image = coder.decodeObjectOfClass<CHImage>(ImageKey)) return fillWithImage(image);
    return make<CHFill>();
}

void CHFill::fillRect(CGRect, CGContext&) const {}
void CHFill::fillPathInContext(CGContext&) const {}
Ref<CHFill> CHFill::copy() const { return nullptr; }
void CHFill::encodeWithCoder(NSCoder&) const {}

// The setter keeps a copy, so the fill does not share the caller's object; passing null leaves a
// fill that draws nothing.
void CHFillColor::setFillColor(const Ref<CHColor>& color) { fillColor_ = color ? color->copy() : nullptr; }

void CHFillColor::fillRect(CGRect rect, CGContext& context) const {
    // Covers both a missing colour and a null colour, and returns before the context is touched.
    if (!fillColor_ || !fillColor_->cgColor()) return;
    // The save and restore keep the fill colour from leaking into whatever the caller draws next.
    context.saveGState();
    context.setFillColorWithColor(*fillColor_->cgColor());
    context.fillRect(rect);
    context.restoreGState();
}

void CHFillColor::fillPathInContext(CGContext& context) const {
    if (!fillColor_ || !fillColor_->cgColor()) return;
    context.saveGState();
    context.setFillColorWithColor(*fillColor_->cgColor());
    // As in Core Graphics, filling uses up the current path, and restoring the state does not
    // bring it back.
    context.fillPath();
    context.restoreGState();
}

Ref<CHFill> CHFillColor::copy() const { return make<CHFillColor>(fillColor_ ? fillColor_->copy() : nullptr); }
void CHFillColor::encodeWithCoder(NSCoder& coder) const { coder.encodeObject(fillColor_, ColorKey); }

void CHFillGradient::setFillGradient(const Ref<CHGradient>& gradient) {
    fillGradient_ = gradient ? gradient->copy() : nullptr;
}

void CHFillGradient::fillRect(CGRect rect, CGContext& context) const {
    // Drawing is left to the gradient, and a fill without one does nothing.
    if (fillGradient_) fillGradient_->fillRect(rect, context);
}

void CHFillGradient::fillPathInContext(CGContext& context) const {
    if (fillGradient_) fillGradient_->fillPathInContext(context);
}

Ref<CHFill> CHFillGradient::copy() const { return make<CHFillGradient>(fillGradient_ ? fillGradient_->copy() : nullptr); }
void CHFillGradient::encodeWithCoder(NSCoder& coder) const { coder.encodeObject(fillGradient_, GradientKey); }

void CHFillImage::setFillImage(const Ref<CHImage>& image) { fillImage_ = image ? image->copy() : nullptr; }

void CHFillImage::fillRect(CGRect rect, CGContext& context) const {
    if (fillImage_) fillImage_->drawInRect(rect, context);
}

void CHFillImage::fillPathInContext(CGContext& context) const {
    if (!fillImage_) return;
    context.saveGState();
    // The box must be read before clip(), which consumes the current path; read afterwards, it
    // would no longer describe the shape.
    CGRect bounds = context.getPathBoundingBox();
    context.clip();
    // The image is drawn across the path's whole bounding box, and the clip cuts it to the shape.
    // The restore below then removes that clip, which would otherwise limit later drawing.
    fillImage_->drawInRect(bounds, context);
    context.restoreGState();
}

// The image is copied along with the fill, so the two fills do not share one image object.
Ref<CHFill> CHFillImage::copy() const { return make<CHFillImage>(fillImage_ ? fillImage_->copy() : nullptr); }
void CHFillImage::encodeWithCoder(NSCoder& coder) const { coder.encodeObject(fillImage_, ImageKey); }

} // namespace zd
