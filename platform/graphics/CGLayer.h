// CGLayer: an off-screen drawing surface made to be drawn again and again.
//
// Made for a destination context and a size in units of that context's
// device pixels, it has its own context (one unit per pixel, y upwards from
// the bottom left, as bitmap contexts start) and draws its contents into a
// rectangle of any context, stretched to fit. Plot symbols render once into
// one and then only copy it per data point.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class CGContext;

class CGLayer : public Object {
public:
    // nullptr for an empty or absurd size.
    static Ref<CGLayer> createWithContext(const CGContext& context, CGSize size);

    CGLayer(Ref<CGContext> context, CGSize size) : context_(std::move(context)), size_(size) {}

    CGSize size() const { return size_; }
    CGContext& context() const { return *context_; }
    // The contents as they are now, in rect of the destination.
    void drawInRect(CGContext& destination, CGRect rect) const;

private:
    Ref<CGContext> context_;
    CGSize size_;
};

} // namespace zd
