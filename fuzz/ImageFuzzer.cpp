// Any bytes as a downloaded picture (an avatar, a post's photo). A picture
// that decodes has the upright size its orientation says, and its PNG form
// decodes to the same size, upright.
#include "platform/graphics/UIImage.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small pictures only: the limit itself is what decoding honours, and
    // large ones only slow the search down.
    zd::UIImage::setMaximumPixelCount(1 << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::optional<zd::Error> error;
    zd::Ref<zd::UIImage> image = zd::UIImage::decode(std::span(data, size), 1, &error);
    if (!image) {
        if (!error) std::abort();  // a refusal always says why
        return 0;
    }
    const zd::Ref<zd::CGImage>& pixels = image->CGImage();
    if (!pixels || pixels->width() * pixels->height() > zd::UIImage::maximumPixelCount()) std::abort();
    using enum zd::UIImageOrientation;
    const zd::UIImageOrientation turn = image->imageOrientation();
    const bool sideways = turn == Left || turn == Right || turn == LeftMirrored || turn == RightMirrored;
    const zd::CGSize shown = image->size();
    const double across = double(sideways ? pixels->height() : pixels->width());
    const double down = double(sideways ? pixels->width() : pixels->height());
    if (shown.width != across || shown.height != down) std::abort();

    std::optional<zd::Data> png = zd::UIImagePNGRepresentation(image);
    if (!png) std::abort();
    zd::Ref<zd::UIImage> upright = zd::UIImage::decode(std::span(png->data(), png->size()), 1, &error);
    if (!upright || upright->imageOrientation() != Up || upright->size().width != across ||
        upright->size().height != down)
        std::abort();
    return 0;
}
