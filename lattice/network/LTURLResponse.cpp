/*
 * Keeps the bytes or image found in whichever form the data comes in, accepts data with nothing
 * for the processor without touching the earlier result, and rejects only bytes that yield no
 * image.
 */
#include "lattice/network/LTURLResponse.h"

#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequest.h"
#include "platform/graphics/UIImage.h"

#include <span>

namespace zd {

std::optional<Error> LTURLDataResponse::request(LTURLRequest&, const HTTPURLResponse*, const LTURLResponseData& data) {
    if (const auto* bytes = std::get_if<std::shared_ptr<const Data>>(&data); bytes && *bytes) data_ = *bytes;
    else if (const auto* decoded = std::get_if<LTURLDecodedBytes>(&data); decoded && decoded->bytes) data_ = decoded->bytes;
    return std::nullopt;
}

std::optional<Error> LTURLImageResponse::request(LTURLRequest& request, const HTTPURLResponse*,
                                                 const LTURLResponseData& data) {
    if (const auto* image = std::get_if<Ref<UIImage>>(&data); image && *image) {
        image_ = *image;
        return std::nullopt;
    }
    const auto* bytes = std::get_if<std::shared_ptr<const Data>>(&data);
    const auto* decoded = std::get_if<LTURLDecodedBytes>(&data);
    if ((!bytes || !*bytes) && (!decoded || !decoded->bytes)) return std::nullopt;
    const Ref<LTURLCache>& cache = LTURLCache::sharedCache();
    // An image already cached under the URL wins over the new one, so requests served by one load
    // can share a bitmap.
    Ref<UIImage> image = cache->imageForURL(request.urlPath(), false);
    if (!image && decoded) image = decoded->image;
    // The variant holds one form at a time, so bytes is null when decoded is set: a background
    // decode that found no image ends in the error below, not in a second decode.
    if (!image && bytes) {
        // The decoder refuses images over the platform's pixel limit, so a
        // hostile size never allocates its bitmap.
        std::optional<Error> ignored;
        image = UIImage::decode(std::span<const std::uint8_t>((*bytes)->data(), (*bytes)->size()), 1, &ignored);
    }
    if (!image) return Error(LTURLImageResponseErrorDomain, LTURLImageResponseUndecodableError);
    if (!request.respondedFromCache()) cache->storeImage(image, request.urlPath());
    image_ = std::move(image);
    return std::nullopt;
}

} // namespace zd
