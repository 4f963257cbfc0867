#include "platform/graphics/ImageScaling.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

#include <numbers>

namespace zd {

Ref<UIImage> scaleAndRotateImage(const Ref<UIImage>& image, int maximum) {
    if (!image || !image->CGImage()) return image;
    const CGImage& bitmap = *image->CGImage();
    const CGFloat w = CGFloat(bitmap.width()), h = CGFloat(bitmap.height());
    const CGFloat limit = CGFloat(maximum);
    if (w < limit && h < limit) return image;

    CGSize target = CGSizeMake(w, h);
    if (w > limit || h > limit) {
        CGFloat ratio = w / h;
        target = ratio > 1 ? CGSizeMake(limit, limit / ratio) : CGSizeMake(limit * ratio, limit);
    }
    const CGFloat scale = target.width / w;
    const CGFloat pi = std::numbers::pi_v<CGFloat>;

    CGAffineTransform transform = CGAffineTransformIdentity;
    bool swapped = false;
    switch (image->imageOrientation()) {
    case UIImageOrientation::Up: break;
    case UIImageOrientation::Down:
        transform = CGAffineTransformRotate(CGAffineTransformMakeTranslation(w, h), pi);
        break;
    case UIImageOrientation::Left:
        transform = CGAffineTransformRotate(CGAffineTransformMakeTranslation(0, w), 3 * pi / 2);
        swapped = true;
        break;
    case UIImageOrientation::Right:
        transform = CGAffineTransformRotate(CGAffineTransformMakeTranslation(h, 0), pi / 2);
        swapped = true;
        break;
    case UIImageOrientation::UpMirrored:
        transform = CGAffineTransformScale(CGAffineTransformMakeTranslation(w, 0), -1, 1);
        break;
    case UIImageOrientation::DownMirrored:
        transform = CGAffineTransformScale(CGAffineTransformMakeTranslation(0, h), 1, -1);
        break;
    // Mirrored sideways: the stored pixels flipped left to right, then
    // turned as the plain sideways flag turns them. Mirroring after the turn
    // instead swaps the two flags' results, each a half turn off.
    case UIImageOrientation::LeftMirrored: {
        const CGAffineTransform left = CGAffineTransformRotate(CGAffineTransformMakeTranslation(0, w), 3 * pi / 2);
        transform = CGAffineTransformScale(CGAffineTransformTranslate(left, w, 0), -1, 1);
        swapped = true;
        break;
    }
    case UIImageOrientation::RightMirrored: {
        const CGAffineTransform right = CGAffineTransformRotate(CGAffineTransformMakeTranslation(h, 0), pi / 2);
        transform = CGAffineTransformScale(CGAffineTransformTranslate(right, w, 0), -1, 1);
        swapped = true;
        break;
    }
    default:
        // A flag from a damaged file: keep the pixels as they are.
        zlog("scaleAndRotateImage: unknown orientation %d drawn as up", static_cast<int>(image->imageOrientation()));
        break;
    }
    if (swapped) target = CGSizeMake(target.height, target.width);

    Ref<CGContext> context = CGContext::createImageContext(target, false, 1);
    if (!context) return image;
    // The image context runs y downwards; the bitmap is drawn in the
    // platform's y-upwards space, so flip first.
    if (swapped) {
        context->scaleCTM(-scale, scale);
        context->translateCTM(-h, 0);
    } else {
        context->scaleCTM(scale, -scale);
        context->translateCTM(0, -h);
    }
    context->concatCTM(transform);
    context->drawImage(CGRectMake(0, 0, w, h), bitmap);
    Ref<zd::CGImage> drawn = context->makeImage();
    return drawn ? UIImage::imageWithCGImage(drawn) : image;
}

} // namespace zd
