/*
 * Turns a query into a photo browser with its photos already in place. Each entry's two addresses
 * pass through photoAddress, which strips markup, refuses other schemes and may wrap the result in
 * the resizer's address; an empty string stands for an address that was refused. The photos then
 * go into a ListedPhotoSource, and the one matching "default" becomes the centre photo.
 */
#include "screens/photos/PhotoViewController.h"

#include "core/state/DataManager.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "screens/photos/ListedPhotoSource.h"

#include <algorithm>
#include <cctype>

namespace zd {

namespace {

// The size must exceed the prefix, so a bare scheme with nothing after it is refused. Case is
// folded on the address alone, which is why the prefixes are written in lower case.
bool isWebAddress(std::string_view address) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

// The resizer's address up to its "url" parameter, or nothing when the
// build does not resize or the user keeps full pictures.
std::optional<std::string> resizerPrefix() {
    const Ref<DataManager>& data = DataManager::sharedDataManager();
    const int width = data->options()["ZD_RESIZE_PHOTOS_WIDTH"].intValue();
    const int height = data->options()["ZD_RESIZE_PHOTOS_HEIGHT"].intValue();
    if (width == 0 || height == 0 || !data->pUseRemoteThumbnailer()) return std::nullopt;
    std::optional<std::string> base = data->forumRequestURL();
    if (!base) return std::nullopt;
    return format("%s%s?w=%d&h=%d&url=", base->c_str(), PhotoViewController::kResizerPath, width, height);
}

} // namespace

std::string PhotoViewController::photoAddress(std::string_view raw) {
    // Tags go first: an address wrapped in markup would otherwise fail the scheme check.
    std::string address = stringByRemovingHTMLTags(raw);
    if (!isWebAddress(address)) return {};
    // Already a resizer address, so it is not wrapped in a second one.
    if (address.find(kResizerPath) != std::string::npos) return address;
    if (auto prefix = resizerPrefix()) {
        // Encoded whole, so the address's own "&" and "#" stay inside the
        // parameter instead of ending it.
        if (auto encoded = urlEncodeUsingEncoding(address, UTF8StringEncoding)) return *prefix + *encoded;
    }
    return address;
}

Ref<PhotoViewController> PhotoViewController::initWithQuery(const Value& query) {
    auto controller = make<PhotoViewController>();
    const Value& defaultImage = query["default"];
    std::vector<Ref<LTPhoto>> photos;
    Ref<LTPhoto> openOn;
    for (const Value& entry : query["photos"].array()) {
        const std::string_view raw = entry["image"].string();
        const std::string big = photoAddress(raw);
        const std::string small = photoAddress(entry["imageThumbnail"].string());
        zdebug("big: %s small: %s", big.c_str(), small.c_str());
        const Value& caption = entry["caption"];
        auto photo = make<ListedPhoto>(big, small, CGSizeZero,
                                     caption.isNull() ? std::nullopt : std::optional<std::string>(caption.stringValue()));
        // Compared with the text as sent, since "default" has not been through photoAddress
        // either.
        if (defaultImage.isString() && defaultImage.string() == raw) openOn = photo;
        photos.push_back(std::move(photo));
    }
    // Type 0 takes the photos over inside create, so openOn has its index and source before
    // setCenterPhoto uses it.
    controller->setPhotoSource(ListedPhotoSource::create(0, query["title"].stringValue(), std::move(photos)));
    if (openOn) controller->setCenterPhoto(openOn);
    return controller;
}

} // namespace zd
