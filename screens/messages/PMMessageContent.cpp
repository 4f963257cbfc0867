/*
 * Turns the add-on's reply for one message into the addresses and markup the message view draws,
 * without touching the screen. Two facts about the forum, whether it stores thumbnails and where
 * its thumbnailer is, are worked out by separate functions and passed in, so the main function
 * depends on its arguments alone, save for the localized caption.
 */
#include "screens/messages/PMMessageContent.h"

#include "core/addon/AddonReply.h"
#include "core/codecs/TextCodecs.h"
#include "lattice/core/LTStringAdditions.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/Locale.h"

namespace zd {
namespace {

// Tells a missing key from one that is present but empty, which a plain lookup would not show.
bool hasKey(const Value& dictionary, std::string_view key) {
    return dictionary.isDictionary() && dictionary.dictionary().contains(key);
}

std::vector<std::string> texts(const Value& list) {
    std::vector<std::string> result;
    for (const Value& entry : reply::elements(list)) result.emplace_back(entry.stringValue());
    return result;
}

// The picture's address is one query value of the thumbnailer, escaped whole.
std::string thumbnailer(const std::string& prefix, std::string_view image) {
    return prefix + urlEncodeUsingEncoding(image, UTF8StringEncoding).value_or(std::string());
}

} // namespace

bool pmUsesStoredThumbnails() {
    DataManager& dm = *DataManager::sharedDataManager();
    // Above 0 means the named version is newer than the forum's: 1.4.9 gives true, 1.5.0 itself
    // gives false.
    if (dm.isVB()) return DataManager::versionCompare("1.5.0", dm.forumVersion()) > 0;
    if (dm.isPHPBB()) return DataManager::versionCompare("1.1.0", dm.forumVersion()) > 0;
    return true;
}

std::string pmThumbnailerPrefix() {
    const int side = LTIsPad() ? 160 : 80;
    return DataManager::sharedDataManager()->forumRequestURL().value_or("") + "/zendrel/image.php?w=" +
           std::to_string(side) + "&h=" + std::to_string(side) + "&url=";
}

PMMessageContent pmMessageContent(const Value& message, bool sentFolder, bool storedThumbnails,
                                  const std::string& thumbnailerPrefix) {
    PMMessageContent content;
    const Value& avatar = message["avatarurl"];
    content.avatar = avatar.isString() ? std::string(avatar.string()) : "bundle://noavatar.png";
    const std::string caption(message["username"].stringValue());
    content.images = texts(message["images"]);

    // The key's presence decides, not its content: an empty "zd_images" still takes this branch
    // and yields no photos.
    if (hasKey(message, "zd_images")) {
        for (const Value& entry : reply::rows(message["zd_images"])) {
            std::string img(entry["img"].stringValue());
            const bool hasThumb = hasKey(entry, "tmb");
            std::string tmb = hasThumb ? std::string(entry["tmb"].stringValue()) : std::string();
            // Without "tmb" the two lists differ: the photo viewer uses the full picture as its
            // own thumbnail, while the text gets a thumbnailer address.
            content.photos.push_back(Dictionary{{"imageThumbnail", hasThumb ? tmb : img}, {"image", img}, {"caption", caption}});
            content.parserImages.push_back({img, hasThumb ? tmb : thumbnailer(thumbnailerPrefix, img)});
        }
        content.thumbnails = texts(message["image_thumbs"]);
    } else {
        std::vector<std::string> thumbs = texts(message["image_thumbs"]);
        const bool listed = !thumbs.empty();
        // A short list: a picture without a thumbnail is its own thumbnail.
        if (listed && thumbs.size() < content.images.size()) thumbs.resize(content.images.size());
        for (size_t i = 0; i < content.images.size(); ++i) {
            const std::string& image = content.images[i];
            if (listed && thumbs[i].empty()) thumbs[i] = image;
            std::string tmb = storedThumbnails ? (listed ? thumbs[i] : image) : thumbnailer(thumbnailerPrefix, image);
            // Where thumbnails are stored but none was listed, the viewer gets no entries; the
            // text still gets its picture, with the full image standing in as the thumbnail.
            if (!storedThumbnails || listed)
                content.photos.push_back(Dictionary{
                    {"imageThumbnail", storedThumbnails ? thumbs[i] : image}, {"image", image}, {"caption", caption}});
            content.parserImages.push_back({image, std::move(tmb)});
        }
        // Cuts a list that was too long, so five thumbnails for three images end as three and
        // indexes keep matching.
        if (listed) thumbs.resize(content.images.size());
        content.thumbnails = std::move(thumbs);
    }

    std::string body(message["message"].stringValue());
    // The recipients are plain text and must be escaped before they join the markup; the body is
    // markup already and goes in unchanged.
    if (sentFolder)
        body = "<span class=\"lightGray\">" + localizedString("Originally sent to: ") +
               zd_stringByEscapingForHTML(message["to_usernames"].stringValue()) + "</span><br/><br/>" + body;
    content.markup = std::move(body);
    return content;
}

} // namespace zd
