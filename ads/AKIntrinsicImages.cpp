/*
 * Turns the stored base-64 PNG text into images, each decoded by the first call to its method and
 * kept in a function-local static. That static also keeps a null result, so a failed decode isn't
 * tried again.
 */
#include "ads/AKIntrinsicImages.h"

#include "ads/AKBaseNStringEncoding.h"

namespace zd {
namespace {

Ref<UIImage> decoded(const char* text) {
    std::optional<Data> png = AKBaseNStringEncoding::rfc4648Base64StringEncoding()->decode(text);
    if (!png) return nullptr;
    return UIImage::decode(*png, 2, nullptr);
}

} // namespace

Ref<UIImage> AKIntrinsicImages::closeButton() {
    static const Ref<UIImage> image = decoded(closeButtonBase64);
    return image;
}

Ref<UIImage> AKIntrinsicImages::browserBackButton() {
    static const Ref<UIImage> image = decoded(browserBackButtonBase64);
    return image;
}

Ref<UIImage> AKIntrinsicImages::browserForwardButton() {
    static const Ref<UIImage> image = decoded(browserForwardButtonBase64);
    return image;
}

} // namespace zd
