// AKIntrinsicImages: the ad screens' button images, kept in the program.
//
// The close button of the full-screen web ad (50 x 50 pixels) and the back
// and forward arrows of the in-ad browser (54 x 54) are PNG files stored as
// base-64 text (drawn by resources/make-intrinsic-images.py), decoded once
// and shown at scale 2.
#pragma once

#include "platform/graphics/UIImage.h"

namespace zd {

class AKIntrinsicImages {
public:
    static Ref<UIImage> closeButton();
    static Ref<UIImage> browserBackButton();
    static Ref<UIImage> browserForwardButton();

    static const char* const closeButtonBase64;
    static const char* const browserBackButtonBase64;
    static const char* const browserForwardButtonBase64;
};

} // namespace zd
