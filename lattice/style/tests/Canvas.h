// A white off-screen canvas made current for the styles under test, with
// pixel probes, and plain images to draw.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace zd::test {

// The constructor pushes the context and the destructor pops it, so canvases must be destroyed in
// the reverse order of their creation; scoped locals do this by themselves.
class Canvas {
public:
    Canvas(CGFloat w, CGFloat h) : context_(CGContext::createImageContext(CGSizeMake(w, h), false, 1)) {
        context_->setRGBFillColor(1, 1, 1, 1);
        context_->fillRect(CGRectMake(0, 0, w, h));
        UIGraphicsPushContext(context_);
    }
    ~Canvas() { UIGraphicsPopContext(); }
    // A copy would pop the context stack a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CGContext& operator*() const { return *context_; }
    CGContext* operator->() const { return context_.get(); }
    // Coordinates must not be negative: the cast would turn -1 into a huge index.
    RGBA8 at(int x, int y) const { return context_->pixelAt(static_cast<size_t>(x), static_cast<size_t>(y)); }

private:
    Ref<CGContext> context_;
};

// The tolerance is inclusive and applies to each channel by itself, alpha included: with the
// default of 3, 252 passes for 255 and 251 does not. On failure the message prints both colours.
inline ::testing::AssertionResult pixelNear(RGBA8 actual, RGBA8 expected, int tolerance = 3) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (!off(actual.r, expected.r) && !off(actual.g, expected.g) && !off(actual.b, expected.b) &&
        !off(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "pixel (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << "," << int(actual.a)
        << ") is not near (" << int(expected.r) << "," << int(expected.g) << "," << int(expected.b) << ","
        << int(expected.a) << ")";
    return ::testing::AssertionFailure() << out.str();
}

inline constexpr RGBA8 kWhite{255, 255, 255, 255};
inline constexpr RGBA8 kRed{255, 0, 0, 255};
inline constexpr RGBA8 kBlue{0, 0, 255, 255};
inline constexpr RGBA8 kBlack{0, 0, 0, 255};

// A w × h image of one colour.
inline Ref<UIImage> solidImage(size_t w, size_t h, RGBA8 colour) {
    // Pixels are packed as four bytes with no row padding, which is why the stride below is w * 4:
    // an image 100 by 50 has rows of 400 bytes and 20000 bytes in total.
    std::vector<std::uint8_t> rgba;
    for (size_t i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(w, h, rgba.data(), w * 4));
}

} // namespace zd::test
