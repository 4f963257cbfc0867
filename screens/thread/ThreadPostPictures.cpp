/*
 * Settles, picture by picture, which address is the full picture and which the thumbnail.
 * postPictures tries its sources in order: the ready pairs under "zd_images", then the add-on's
 * own thumbnailer, then the thumbnails the post lists. Viewer entries are appended to the caller's
 * array, so calls that share one array build one list across posts, while the returned struct
 * holds the pictures of a single post.
 */
#include "screens/thread/ThreadPostPictures.h"

#include "core/addon/AddonReply.h"
#include "core/codecs/TextCodecs.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"

#include <algorithm>

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

// The add-on thumbnailer's address for a picture: the picture's address
// is one query value, escaped whole.
std::string thumbnailerURL(const std::string& base, std::string_view image) {
    // When the escaping yields nothing, the address ends in an empty "url=" value; the caller gets
    // no error.
    return base + urlEncodeUsingEncoding(image, UTF8StringEncoding).value_or(std::string());
}

// The type is asked first, so a null or a list simply counts as having no such key.
bool hasKey(const Value& dictionary, std::string_view key) {
    return dictionary.isDictionary() && dictionary.dictionary().contains(key);
}

} // namespace

std::vector<std::string> stringList(const Value& list) {
    std::vector<std::string> result;
    for (const Value& entry : reply::elements(list)) result.push_back(entry.stringValue());
    return result;
}

bool addonMakesThumbnails() {
    DataManager& dm = data();
    // The minimum comes first, so 0 or less means the forum's version is that one or a later one:
    // "1.5.0" against "1.5.0" passes.
    if (dm.isVB()) return DataManager::versionCompare("1.5.0", dm.forumVersion()) <= 0;
    if (dm.isPHPBB()) return DataManager::versionCompare("1.1.0", dm.forumVersion()) <= 0;
    return dm.isXEN();
}

PostPictures postPictures(const Value& post, Array& photos) {
    PostPictures pictures;
    bool tablet = LTIsPad();
    int side = tablet ? 160 : 80;
    // On a phone this ends in "w=80&h=80&url=", ready for thumbnailerURL to append the escaped
    // picture address.
    std::string base = data().forumRequestURL().value_or(std::string()) + "/zendrel/image.php?w=" +
                       std::to_string(side) + "&h=" + std::to_string(side) + "&url=";
    std::string caption = post["username"].stringValue();

    if (hasKey(post, "zd_images")) {
        for (const Value& entry : reply::rows(post["zd_images"])) {
            std::string img = entry["img"].stringValue();
            std::optional<std::string> tmb;
            if (hasKey(entry, "tmb")) tmb = entry["tmb"].stringValue();
            // The viewer's thumbnail is "tmb" or the picture itself. The remote thumbnailer
            // preference affects only the pair for the styled text, below.
            photos.push_back(Dictionary{{"imageThumbnail", encodeURL(tmb ? *tmb : img)},
                                        {"image", percentEscapeURL(img)},
                                        {"caption", caption}});
            std::string thumbnail =
                tmb ? *tmb : (data().pUseRemoteThumbnailer() ? thumbnailerURL(base, img) : encodeURL(img));
            pictures.zdImages.push_back({img, thumbnail});
        }
        pictures.thumbnails = stringList(post["image_thumbs"]);
        return pictures;
    }

    std::vector<std::string> images = stringList(post["images"]);
    std::vector<std::string> thumbs = stringList(post["image_thumbs"]);
    if (tablet) {
        // The 10 is the length of "&w=80&h=80". The search ends because the replacement
        // "&w=160&h=160" does not contain that text.
        for (std::string& thumb : thumbs)
            for (size_t at; (at = thumb.find("&w=80&h=80")) != std::string::npos;)
                thumb.replace(at, 10, "&w=160&h=160");
    }
    if (addonMakesThumbnails()) {
        for (const std::string& image : images) {
            photos.push_back(Dictionary{{"imageThumbnail", image}, {"image", image}, {"caption", caption}});
            pictures.zdImages.push_back({image, thumbnailerURL(base, image)});
        }
    } else if (!thumbs.empty()) {
        // An older add-on may send fewer thumbnails than pictures: the
        // picture itself stands in for a missing one.
        thumbs.resize(std::max(thumbs.size(), images.size()));
        // The resize above makes thumbs[i] valid for each picture. With three pictures and one
        // thumbnail, the list grows to three and its two empty entries take pictures 2 and 3.
        for (size_t i = 0; i < images.size(); ++i) {
            if (thumbs[i].empty()) thumbs[i] = images[i];
            photos.push_back(Dictionary{{"imageThumbnail", thumbs[i]}, {"image", images[i]}, {"caption", caption}});
            pictures.zdImages.push_back({images[i], thumbs[i]});
        }
        // Drops surplus thumbnails: five for three pictures become three, so the rows match the
        // pairs one to one.
        thumbs.resize(images.size());
    }
    pictures.thumbnails = std::move(thumbs);
    return pictures;
}

} // namespace zd
