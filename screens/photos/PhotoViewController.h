// PhotoViewController: the photo browser the URL map opens at
// "zd://photoView" for the pictures of a post, a message or an album.
//
// It is made from a query: "photos" (a list of {"image", "imageThumbnail",
// "caption"}), "title" (shown when there is one photo) and "default" (the
// "image" of the photo to open on; the last match wins, none opens the
// first). Addresses lose their markup and load only over http and https,
// like the images in posts; anything else shows the placeholder. When the
// build sets a resize width and height and the user wants remote
// thumbnails, addresses go through the forum's resizer with the address
// percent-encoded as its "url" parameter.
#pragma once

#include "lattice/photos/LTPhotoViewController.h"
#include "platform/foundation/Value.h"

namespace zd {

class PhotoViewController : public LTPhotoViewController {
public:
    static constexpr const char* kResizerPath = "/zendrel/image.php";

    // The registry's "initWithQuery:".
    static Ref<PhotoViewController> initWithQuery(const Value& query);

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

    // An address as the browser loads it: tags dropped, only http(s), and
    // through the resizer when the build and the user ask for it.
    static std::string photoAddress(std::string_view raw);
};

} // namespace zd
