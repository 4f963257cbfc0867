// The pictures of one post as the thread screen shows them: the list the
// styled text swaps thumbnails from ({"img", "tmb"}), the thumbnails the
// post row shows, and the photo viewer's entries ({"imageThumbnail",
// "image", "caption"}). Which address serves as a thumbnail depends on the
// add-on: "zd_images" when it sends them, else the add-on's own
// thumbnailer when it is new enough (vBulletin 1.5.0, phpBB 1.1.0, any
// XenForo), else the thumbnails it listed; a picture an older add-on gave
// no thumbnail is its own thumbnail.
#pragma once

#include "lattice/text/LTStyledTextParser.h"
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

namespace zd {

struct PostPictures {
    std::vector<LTPostImage> zdImages;
    std::vector<std::string> thumbnails;
};

// The texts of a list of the add-on's ("images", "image_thumbs"); empty
// for anything else.
std::vector<std::string> stringList(const Value& list);

// Whether the current forum's add-on makes thumbnails itself.
bool addonMakesThumbnails();

// The post's pictures; its photo viewer entries are added to photos.
PostPictures postPictures(const Value& post, Array& photos);

} // namespace zd
