// scaleAndRotateImage: brings a photo down to a size an upload can carry and
// turns it upright.
//
// A picture from a camera keeps its pixels as the sensor read them and an
// orientation flag saying how to turn them. Before the picture is written
// to a file that flag would be lost, so the pixels themselves are turned
// (and mirrored) and scaled so that neither side exceeds the maximum. A
// picture already smaller than the maximum both ways comes back untouched.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class UIImage;

// maximum is in pixels of the bitmap. A picture at or above the maximum on
// either side is redrawn upright, scaled to fit; one below it both ways is
// answered as it is, orientation flag included.
Ref<UIImage> scaleAndRotateImage(const Ref<UIImage>& image, int maximum);

} // namespace zd
