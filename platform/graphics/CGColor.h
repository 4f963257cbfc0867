// CGColor and CGColorSpace: the platform's colour values.
//
// A colour is a small immutable value: a colour space (device grey or device
// RGB) and its components followed by alpha, straight (not premultiplied),
// each from 0 to 1. Grey colours keep two components (grey, alpha), as the
// platform's grey colours do; code that reads components checks the count.
// UIColor wraps one of these; the drawing context takes them directly.
#pragma once

#include "platform/graphics/Geometry.h"

#include <array>
#include <cstddef>

namespace zd {

enum class CGColorSpaceModel { Monochrome = 0, RGB = 1 };

class CGColorSpace {
public:
    static CGColorSpace createDeviceRGB() { return CGColorSpace(CGColorSpaceModel::RGB); }
    static CGColorSpace createDeviceGray() { return CGColorSpace(CGColorSpaceModel::Monochrome); }

    CGColorSpaceModel model() const { return model_; }
    // Colour components, alpha not counted.
    size_t numberOfComponents() const { return model_ == CGColorSpaceModel::RGB ? 3 : 1; }

    friend bool operator==(const CGColorSpace&, const CGColorSpace&) = default;

private:
    explicit CGColorSpace(CGColorSpaceModel model) : model_(model) {}
    CGColorSpaceModel model_;
};

class CGColor {
public:
    // Opaque black in device RGB.
    CGColor() : CGColor(CGColorSpace::createDeviceRGB(), {0, 0, 0, 1}) {}

    // `components` holds the space's components then alpha (2 for grey, 4 for RGB).
    CGColor(CGColorSpace space, std::array<CGFloat, 4> components);

    static CGColor rgb(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1) {
        return CGColor(CGColorSpace::createDeviceRGB(), {r, g, b, a});
    }
    static CGColor gray(CGFloat white, CGFloat a = 1) {
        return CGColor(CGColorSpace::createDeviceGray(), {white, a, 0, 0});
    }

    const CGColorSpace& colorSpace() const { return space_; }
    // Components including alpha: 2 for grey, 4 for RGB.
    size_t numberOfComponents() const { return space_.numberOfComponents() + 1; }
    const CGFloat* components() const { return components_.data(); }
    CGFloat alpha() const { return components_[numberOfComponents() - 1]; }

    // The same colour with another alpha.
    CGColor copyWithAlpha(CGFloat alpha) const;

    // Red, green, blue and alpha whatever the space.
    std::array<CGFloat, 4> rgba() const;

    // Same space and identical components.
    friend bool operator==(const CGColor& a, const CGColor& b);

private:
    CGColorSpace space_;
    std::array<CGFloat, 4> components_;
};

} // namespace zd
