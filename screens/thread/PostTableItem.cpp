/*
 * Fills a new post row in one call and builds the notification name that ties thumbnail taps to
 * one screen's rows.
 */
#include "screens/thread/PostTableItem.h"

#include "lattice/text/LTStyledText.h"

namespace zd {

// Fields outside the argument list keep their defaults, so the caller sets canPost, canLike, isPM,
// the likes line and the seed afterwards where they differ.
Ref<PostTableItem> PostTableItem::itemWithText(std::string title, Ref<LTStyledText> body, std::string poster,
                                               std::string userID, std::string date, bool canEdit,
                                               std::string avatarURL, std::vector<std::string> postImages,
                                               std::vector<std::string> postImageThumbnails, std::int64_t postID) {
    auto item = make<PostTableItem>();
    item->setPostTitle(std::move(title));
    item->setPostBody(std::move(body));
    item->setPostPoster(std::move(poster));
    item->setPostUserID(std::move(userID));
    item->setPostDate(std::move(date));
    item->setPostAvatarURL(std::move(avatarURL));
    item->setCanEdit(canEdit);
    item->setPostImages(std::move(postImages));
    item->setPostImageThumbnails(std::move(postImageThumbnails));
    item->setPostID(postID);
    return item;
}

// Seed 7 gives "imageThumbnailClicked-7"; the post cell sends its thumbnail taps under this name.
std::string PostTableItem::thumbnailNotificationName(std::uint32_t seed) {
    return "imageThumbnailClicked-" + std::to_string(seed);
}

} // namespace zd
