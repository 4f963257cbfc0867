/*
 * Renders a layer into an image and orders numbers by their decimal values. The four tests share
 * compareNumbers, and each checks one of its three results, so "less or equal" is simply "not
 * descending".
 */
#include "charts/CHPlatformExtensions.h"

#include "charts/CHLayer.h"
#include "charts/CHUtilities.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace zd {

Ref<UIImage> imageOfLayer(CHLayer& layer) {
    CGSize size = layer.bounds().size;
    UIGraphicsBeginImageContextWithOptions(size, false, UIGraphicsMainScreenScale());
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        // The end call is made here too, so that begin and end stay paired when no context came
        // up.
        UIGraphicsEndImageContext();
        return nullptr;
    }
    context->saveGState();
    context->setShouldAntialias(true);
    // The layer draws y up; the image is top-left.
    context->translateCTM(0, size.height);
    // Together with the translation this maps y to height - y: in a layer 100 high, y = 30 lands
    // on 70.
    context->scaleCTM(1, -1);
    layer.layoutAndRenderInContext(*context);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    context->setShouldAntialias(false);
    context->restoreGState();
    UIGraphicsEndImageContext();
    return image;
}

namespace {
// Comparing as decimals avoids rounding both sides to double first.
NSComparisonResult compareNumbers(const Value& a, const Value& b) {
    return NSDecimalCompare(CHDecimalFromNumber(a), CHDecimalFromNumber(b));
}
} // namespace

bool isLessThan(const Value& number, const Value& other) { return compareNumbers(number, other) == NSComparisonResult::Ascending; }

bool isLessThanOrEqualTo(const Value& number, const Value& other) {
    return compareNumbers(number, other) != NSComparisonResult::Descending;
}

bool isGreaterThan(const Value& number, const Value& other) { return compareNumbers(number, other) == NSComparisonResult::Descending; }

bool isGreaterThanOrEqualTo(const Value& number, const Value& other) {
    return compareNumbers(number, other) != NSComparisonResult::Ascending;
}

} // namespace zd
