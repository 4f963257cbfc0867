// What the message view draws of one message: the avatar, the body markup
// (in the sent folder a grey line naming the recipients above it), the
// pictures the styled text swaps for thumbnails, the thumbnails the post
// row shows and the photo viewer's entries. Which address serves as a
// thumbnail depends on the add-on: "zd_images" when it sends them, else
// the thumbnails it listed when it stores them, else the add-on's own
// thumbnailer.
#pragma once

#include "lattice/text/LTStyledTextParser.h"
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

namespace zd {

struct PMMessageContent {
    std::string avatar;
    // Before the smilies become pictures.
    std::string markup;
    std::vector<LTPostImage> parserImages;
    std::vector<std::string> images;
    std::vector<std::string> thumbnails;
    // {"imageThumbnail", "image", "caption"}
    Array photos;
};

// Whether the current forum's add-on lists stored thumbnails
// ("image_thumbs") rather than making them: vBulletin before 1.5.0,
// phpBB before 1.1.0, every other engine.
bool pmUsesStoredThumbnails();

// "<forum>/zendrel/image.php?w=80&h=80&url=" (160 on a tablet).
std::string pmThumbnailerPrefix();

PMMessageContent pmMessageContent(const Value& message, bool sentFolder, bool storedThumbnails,
                                  const std::string& thumbnailerPrefix);

} // namespace zd
