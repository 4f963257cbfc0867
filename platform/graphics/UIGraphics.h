// The interface layer's current graphics context and image contexts.
//
// Views draw into "the current context": the window pushes a context before
// it asks a view to draw and pops it afterwards, and code that draws text,
// images or colours without naming a context (UIImage::drawInRect,
// UIColor::setFill, the string drawing functions) uses the top of this
// stack. The stack is per thread. An image context is a top-left bitmap
// context pushed on the stack until UIGraphicsEndImageContext.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class UIImage;

// The top of the stack; nullptr when nothing is pushed.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(Ref<CGContext> context);
void UIGraphicsPopContext();

// `scale` 0 means the main screen's scale.
void UIGraphicsBeginImageContext(CGSize size);
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// The image context's contents with its scale; nullptr when the current
// context is not an image context.
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// The main screen's scale, set by the window system (1 until then).
CGFloat UIGraphicsMainScreenScale();
void UIGraphicsSetMainScreenScale(CGFloat scale);

// Rectangle helpers on the current context, with its fill colour.
void UIRectFill(CGRect rect);
void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode mode);
// A one-point frame just inside the rectangle.
void UIRectFrame(CGRect rect);
void UIRectClip(CGRect rect);

} // namespace zd
