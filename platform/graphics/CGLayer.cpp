/*
 * Backs each layer with its own bitmap context and draws a snapshot of it, scaled into the target
 * rectangle.
 */
#include "platform/graphics/CGLayer.h"

#include "platform/graphics/CGContext.h"

#include <cmath>

namespace zd {

Ref<CGLayer> CGLayer::createWithContext(const CGContext&, CGSize size) {
    // Written as negated tests so that NaN sizes are refused too.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    auto context = CGContext::createBitmap(static_cast<size_t>(std::ceil(size.width)),
                                           static_cast<size_t>(std::ceil(size.height)));
    if (!context) return nullptr;
    return make<CGLayer>(std::move(context), size);
}

void CGLayer::drawInRect(CGContext& destination, CGRect rect) const {
    if (auto image = context_->makeImage()) destination.drawImage(rect, *image);
}

} // namespace zd
