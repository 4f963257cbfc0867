/*
 * Works out where a picture goes inside a rectangle, paints it there, and makes resized bitmap
 * copies. The drawing calls funnel down: drawInRectRadius() passes mode 0 to
 * drawInRectRadiusContentMode(), which may set a rounded clip before handing over to
 * drawInRectContentMode(), which takes the placement from convertRect(). These paint into the
 * current UIGraphics context, whereas transformWidth() paints into a bitmap of its own. Clips are
 * set between a save and a restore of the graphics state, so the caller's clip survives.
 */
#include "lattice/style/LTImageAdditions.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <cmath>
#include <numbers>

namespace zd {

void addRoundedRectToPath(CGContext& context, CGRect rect, CGFloat radius) {
    context.beginPath();
    context.saveGState();
    // Points are transformed by the matrix in force when they are added, so restoring the state at
    // the end undoes the shift and scale but leaves the finished path in place.
    context.translateCTM(CGRectGetMinX(rect), CGRectGetMinY(rect));
    if (radius == 0) {
        context.addRect(CGRectMake(0, 0, rect.size.width, rect.size.height));
    } else {
        // Drawn in a space scaled by the radius, so every corner is an arc of radius 1.
        context.scaleCTM(radius, radius);
        const CGFloat fw = rect.size.width / radius;
        const CGFloat fh = rect.size.height / radius;
        context.moveToPoint(fw, fh / 2);
        context.addArcToPoint(fw, fh, fw / 2, fh, 1);
        context.addArcToPoint(0, fh, 0, fh / 2, 1);
        context.addArcToPoint(0, 0, fw / 2, 0, 1);
        context.addArcToPoint(fw, 0, fw, fh / 2, 1);
        context.closePath();
    }
    context.restoreGState();
}

Ref<UIImage> transformWidth(const UIImage& image, CGFloat width, CGFloat height, bool rotate) {
    const UIImageOrientation orientation = image.imageOrientation();
    const bool sideways = orientation == UIImageOrientation::Left || orientation == UIImageOrientation::Right;
    // A quarter turn swaps the sides: for a 100 by 50 result a sideways picture is drawn 50 by
    // 100, and the rotation then lays it exactly over the bitmap.
    const CGFloat dw = rotate && sideways ? height : width;
    const CGFloat dh = rotate && sideways ? width : height;
    // Written as a negated test so that NaN sizes are refused too; sizes from 0 up to 1 would
    // truncate to a bitmap without pixels.
    if (!(width >= 1 && height >= 1) || !image.CGImage()) return nullptr;
    Ref<CGContext> bitmap = CGContext::createBitmap(static_cast<size_t>(width), static_cast<size_t>(height));
    if (!bitmap) return nullptr;
    if (rotate) {
        switch (orientation) {
        case UIImageOrientation::Down:
            bitmap->translateCTM(dw, dh);
            bitmap->rotateCTM(std::numbers::pi);
            break;
        case UIImageOrientation::Left:
            bitmap->translateCTM(width, 0);
            bitmap->rotateCTM(std::numbers::pi / 2);
            break;
        case UIImageOrientation::Right:
            // dw is the result's height here. The turn by -90 degrees sends (x, y) to (y, -x), and
            // the shift brings y back into 0 to height.
            bitmap->translateCTM(0, dw);
            bitmap->rotateCTM(-std::numbers::pi / 2);
            break;
        default: break;
        }
    }
    bitmap->drawImage(CGRectMake(0, 0, dw, dh), *image.CGImage());
    Ref<CGImage> pixels = bitmap->makeImage();
    return pixels ? UIImage::imageWithCGImage(pixels) : nullptr;
}

CGRect convertRect(const UIImage& image, CGRect rect, int contentMode) {
    const CGFloat x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const CGSize is = image.size();
    const CGFloat iw = is.width, ih = is.height;
    if (iw == w && ih == h) return rect;
    auto centred = [&](CGFloat W, CGFloat H) {
        return CGRectMake(x + std::floor(w / 2 - W / 2), y + std::floor(h / 2 - H / 2), W, H);
    };
    switch (contentMode) {
    case 1: {
        if (iw <= 0 || ih <= 0) return centred(0, 0);
        // Fit by height unless that would overflow the width.
        const CGFloat byHeight = std::floor(h * iw / ih);
        // A 200 by 50 image in a 100 by 50 rectangle would be 200 wide at full height, so it gets
        // the full width and a height of floor(100 * 50 / 200) = 25, placed floor(25 - 12.5) = 12
        // down.
        return byHeight <= w ? centred(byHeight, h) : centred(w, std::floor(w * ih / iw));
    }
    case 2:
        if (iw <= 0 || ih <= 0) return centred(0, 0);
        return ih >= iw ? centred(w, std::floor(w * ih / iw)) : centred(std::floor(h * iw / ih), h);
    case 4: return CGRectMake(x + std::floor(w / 2 - iw / 2), y + std::floor(h / 2 - ih / 2), iw, ih);
    case 5: return CGRectMake(x + std::floor(w / 2 - iw / 2), y, iw, ih);
    case 6: return CGRectMake(x + std::floor(w / 2 - iw / 2), y + std::floor(h - ih), iw, ih);
    case 7: return CGRectMake(x, y + std::floor(h / 2 - ih / 2), iw, ih);
    case 8: return CGRectMake(x + (w - iw), y + std::floor(h / 2 - ih / 2), iw, ih);
    case 9: return CGRectMake(x, y, iw, ih);
    case 10: return CGRectMake(x + (w - iw), y, iw, ih);
    case 11: return CGRectMake(x, y + std::floor(h - ih), iw, ih);
    case 12: return CGRectMake(x + (w - iw), y + (h - ih), iw, ih);
    default: return rect;
    }
}

void drawInRectContentMode(const UIImage& image, CGRect rect, int contentMode) {
    const CGSize is = image.size();
    if (is.width == rect.size.width && is.height == rect.size.height) {
        image.drawInRect(rect);
        return;
    }
    const CGRect placed = convertRect(image, rect, contentMode);
    if (contentMode == 1 || contentMode == 2) {
        image.drawInRect(placed);
        return;
    }
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->clipToRect(rect);
    image.drawInRect(placed);
    context->restoreGState();
}

void drawInRectRadius(const UIImage& image, CGRect rect, CGFloat radius) {
    drawInRectRadiusContentMode(image, rect, radius, 0);
}

void drawInRectRadiusContentMode(const UIImage& image, CGRect rect, CGFloat radius, int contentMode) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    if (radius != 0) {
        // This clip also bounds aspect fill, which drawInRectContentMode() leaves unclipped.
        addRoundedRectToPath(*context, rect, radius);
        context->clip();
    }
    drawInRectContentMode(image, rect, contentMode);
    context->restoreGState();
}

} // namespace zd
