// The coder extensions of the charting library: how chart classes archive
// the platform values a coder does not know.
//
// A value written under a key K is spread over keys derived from K: a point
// under "K.x" and "K.y", a rectangle under "K.origin.x" … "K.size.height",
// a path as "K.count" and one "K[i].type" with its points per element, an
// image as its size, layout and pixel bytes. CGFloats are archived as
// 32-bit floats, as chart geometry is single precision. Reading checks every
// count and size against what the archive holds and refuses the archive
// (NSCoder::failDecoding) rather than read past it.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/Geometry.h"

#include <string_view>

namespace zd {

class CGImage;

void encodeCGFloat(NSCoder& coder, CGFloat value, std::string_view key);
CGFloat decodeCGFloatForKey(NSCoder& coder, std::string_view key);

void encodeCHPoint(NSCoder& coder, CGPoint point, std::string_view key);
CGPoint decodeCHPointForKey(NSCoder& coder, std::string_view key);
void encodeCHSize(NSCoder& coder, CGSize size, std::string_view key);
CGSize decodeCHSizeForKey(NSCoder& coder, std::string_view key);
void encodeCHRect(NSCoder& coder, CGRect rect, std::string_view key);
CGRect decodeCHRectForKey(NSCoder& coder, std::string_view key);

// Colour spaces are not archived: every decoded colour and image is device
// RGB. Both log that once per call.
void encodeCGColorSpace(NSCoder& coder, const CGColorSpace& space, std::string_view key);
CGColorSpace newCGColorSpaceDecodeForKey(NSCoder& coder, std::string_view key);

void encodeCGPath(NSCoder& coder, const CGPath& path, std::string_view key);
// Element types above 4 are skipped; a count of 0 gives an empty path.
CGPath newCGPathDecodeForKey(NSCoder& coder, std::string_view key);

void encodeCGImage(NSCoder& coder, const CGImage& image, std::string_view key);
// nullptr when the key holds no image.
Ref<CGImage> newCGImageDecodeForKey(NSCoder& coder, std::string_view key);

void encodeDecimal(NSCoder& coder, const NSDecimal& value, std::string_view key);
// Not-a-number when the key is missing or holds no number.
NSDecimal decodeDecimalForKey(NSCoder& coder, std::string_view key);

} // namespace zd
