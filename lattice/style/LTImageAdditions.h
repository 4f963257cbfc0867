// Image geometry and drawing for image views, buttons and image styles.
//
// convertRect() tells where an image lands in a rectangle under a view
// content mode (UIViewContentMode's numbers: 0 scale to fill, 1 aspect fit,
// 2 aspect fill, 4 centre ... 12 bottom right); the drawing functions draw
// it there in the current graphics context, clipped to the rectangle except
// in the aspect modes. Aspect fit always lands inside the rectangle, whatever
// the shapes of image and rectangle; aspect fill scales by the image's own
// shape (its longer side decides).
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class CGContext;
class UIImage;

// Adds a rectangle with corners of `radius` to the context's current path
// (replacing it); radius 0 adds the plain rectangle.
void addRoundedRectToPath(CGContext& context, CGRect rect, CGFloat radius);

// A new image of width × height pixels with the picture drawn into it;
// with `rotate`, turned upright by its orientation first.
Ref<UIImage> transformWidth(const UIImage& image, CGFloat width, CGFloat height, bool rotate);

// The rectangle the image occupies when placed in `rect` by `contentMode`.
CGRect convertRect(const UIImage& image, CGRect rect, int contentMode);

void drawInRectContentMode(const UIImage& image, CGRect rect, int contentMode);
// Scale to fill, with rounded corners (none for radius 0).
void drawInRectRadius(const UIImage& image, CGRect rect, CGFloat radius);
void drawInRectRadiusContentMode(const UIImage& image, CGRect rect, CGFloat radius, int contentMode);

} // namespace zd
