/*
 * Stores geometry, paths, images and decimals in a keyed coder and reads them back. Compound
 * values are split into scalars under keys derived from the caller's key, so each encoder and its
 * decoder must build identical suffixes. Rects go through points and sizes, which go through
 * single floats; paths add an element count and an index per element. The path and image decoders
 * check counts and sizes against the archive before relying on them, and report a mismatch through
 * failDecoding. Colour spaces are not stored, and decoding one gives device RGB.
 */
#include "charts/CHCoderExtensions.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/CGImage.h"

#include <cstring>
#include <limits>
#include <string>

namespace zd {

namespace {

std::string subkey(std::string_view key, std::string_view suffix) {
    std::string k(key);
    k += suffix;
    return k;
}

// Builds keys such as "outline[2].type" for key "outline", index 2 and field "type". The views
// need not be null-terminated, so their lengths are passed as precisions, which printf-style
// formatting takes as int.
std::string elementKey(std::string_view key, size_t index, std::string_view field) {
    return format("%.*s[%zu].%.*s", static_cast<int>(key.size()), key.data(), index, static_cast<int>(field.size()),
                  field.data());
}

// Pixels larger than this are no chart image; the limit keeps a crafted
// size from asking for gigabytes.
constexpr std::int64_t MaxImageSide = 1 << 15;

} // namespace

// Values are stored in single precision. Where CGFloat is a double, digits beyond that are lost:
// 16777217 comes back as 16777216.
void encodeCGFloat(NSCoder& coder, CGFloat value, std::string_view key) {
    coder.encodeFloat(static_cast<float>(value), key);
}

CGFloat decodeCGFloatForKey(NSCoder& coder, std::string_view key) { return coder.decodeFloat(key); }

void encodeCHPoint(NSCoder& coder, CGPoint point, std::string_view key) {
    encodeCGFloat(coder, point.x, subkey(key, ".x"));
    encodeCGFloat(coder, point.y, subkey(key, ".y"));
}

CGPoint decodeCHPointForKey(NSCoder& coder, std::string_view key) {
    return {decodeCGFloatForKey(coder, subkey(key, ".x")), decodeCGFloatForKey(coder, subkey(key, ".y"))};
}

void encodeCHSize(NSCoder& coder, CGSize size, std::string_view key) {
    encodeCGFloat(coder, size.width, subkey(key, ".width"));
    encodeCGFloat(coder, size.height, subkey(key, ".height"));
}

CGSize decodeCHSizeForKey(NSCoder& coder, std::string_view key) {
    return {decodeCGFloatForKey(coder, subkey(key, ".width")), decodeCGFloatForKey(coder, subkey(key, ".height"))};
}

// The suffixes nest, so a rect under "frame" ends up as "frame.origin.x", "frame.origin.y",
// "frame.size.width" and "frame.size.height".
void encodeCHRect(NSCoder& coder, CGRect rect, std::string_view key) {
    encodeCHPoint(coder, rect.origin, subkey(key, ".origin"));
    encodeCHSize(coder, rect.size, subkey(key, ".size"));
}

CGRect decodeCHRectForKey(NSCoder& coder, std::string_view key) {
    return {decodeCHPointForKey(coder, subkey(key, ".origin")), decodeCHSizeForKey(coder, subkey(key, ".size"))};
}

// Writes nothing to the coder, so an image's archive carries no trace of its colour space.
void encodeCGColorSpace(NSCoder&, const CGColorSpace&, std::string_view) {
    logLine("Color space encoding is not supported here. Decoding will return a generic RGB color space.");
}

CGColorSpace newCGColorSpaceDecodeForKey(NSCoder&, std::string_view) {
    logLine("Color space decoding is not supported here. Using generic RGB color space.");
    return CGColorSpace::createDeviceRGB();
}

void encodeCGPath(NSCoder& coder, const CGPath& path, std::string_view key) {
    const auto& elements = path.elements();
    coder.encodeInteger(static_cast<std::int64_t>(elements.size()), subkey(key, ".count"));
    static constexpr const char* pointNames[3] = {"point1", "point2", "point3"};
    for (size_t i = 0; i < elements.size(); ++i) {
        const CGPathElement& element = elements[i];
        // The numeric value of the element type becomes part of the archive, and the decoder's
        // switch depends on it: 0 move, 1 line, 2 quadratic curve, 3 cubic curve, 4 close.
        coder.encodeInteger(static_cast<std::int64_t>(element.type), elementKey(key, i, "type"));
        // Only the points an element uses are written. The first point of element 0 under
        // "outline" has its x at "outline[0].point1.x".
        for (int p = 0; p < element.pointCount(); ++p) encodeCHPoint(coder, element.points[p], elementKey(key, i, pointNames[p]));
    }
}

CGPath newCGPathDecodeForKey(NSCoder& coder, std::string_view key) {
    CGPath path;
    std::int64_t count = coder.decodeInteger(subkey(key, ".count"));
    if (count < 0) coder.failDecoding("path with a negative element count");
    for (std::int64_t i = 0; i < count; ++i) {
        std::string typeKey = elementKey(key, static_cast<size_t>(i), "type");
        // A count beyond the elements present is a crafted archive.
        if (!coder.containsValueForKey(typeKey)) coder.failDecoding("path element count beyond its elements");
        std::int64_t type = coder.decodeInteger(typeKey);
        auto point = [&](const char* name) { return decodeCHPointForKey(coder, elementKey(key, static_cast<size_t>(i), name)); };
        switch (type) {
        case 0: {
            CGPoint p = point("point1");
            path.moveToPoint(p.x, p.y);
            break;
        }
        case 1: {
            CGPoint p = point("point1");
            path.addLineToPoint(p.x, p.y);
            break;
        }
        case 2: {
            // Control points come before the end point, here and in the cubic case, so the last
            // point stored is where the segment ends.
            CGPoint c = point("point1"), p = point("point2");
            path.addQuadCurveToPoint(c.x, c.y, p.x, p.y);
            break;
        }
        case 3: {
            CGPoint c1 = point("point1"), c2 = point("point2"), p = point("point3");
            path.addCurveToPoint(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
            break;
        }
        case 4: path.closeSubpath(); break;
        // Skipping is possible because elements are found by index and not by position in a
        // stream; the next one is read from its own keys.
        default: break;  // an element type this platform does not know
        }
    }
    return path;
}

// Pixel rows are written as they lie in memory, padding included, so the row length has to be
// stored with them for the decoder to find each row.
void encodeCGImage(NSCoder& coder, const CGImage& image, std::string_view key) {
    coder.encodeInteger(static_cast<std::int64_t>(image.width()), subkey(key, ".width"));
    coder.encodeInteger(static_cast<std::int64_t>(image.height()), subkey(key, ".height"));
    coder.encodeInteger(static_cast<std::int64_t>(image.bitsPerComponent()), subkey(key, ".bitsPerComponent"));
    coder.encodeInteger(static_cast<std::int64_t>(image.bitsPerPixel()), subkey(key, ".bitsPerPixel"));
    coder.encodeInteger(static_cast<std::int64_t>(image.bytesPerRow()), subkey(key, ".bytesPerRow"));
    encodeCGColorSpace(coder, image.colorSpace(), subkey(key, ".colorSpace"));
    coder.encodeInteger(image.bitmapInfo(), subkey(key, ".bitmapInfo"));
    coder.encodeData(image.copyData(), subkey(key, ".provider"));
    // Images here carry no decode array, so no component count is written.
    coder.encodeBool(image.shouldInterpolate(), subkey(key, ".shouldInterpolate"));
    coder.encodeInteger(static_cast<std::int64_t>(image.renderingIntent()), subkey(key, ".renderingIntent"));
}

Ref<CGImage> newCGImageDecodeForKey(NSCoder& coder, std::string_view key) {
    // A missing width means that no image was stored, which gives null and not a decoding failure.
    if (!coder.containsValueForKey(subkey(key, ".width"))) return nullptr;
    std::int64_t width = coder.decodeInteger(subkey(key, ".width"));
    std::int64_t height = coder.decodeInteger(subkey(key, ".height"));
    std::int64_t bitsPerComponent = coder.decodeInteger(subkey(key, ".bitsPerComponent"));
    std::int64_t bitsPerPixel = coder.decodeInteger(subkey(key, ".bitsPerPixel"));
    std::int64_t bytesPerRow = coder.decodeInteger(subkey(key, ".bytesPerRow"));
    // Checked before any size is multiplied: with both sides at most 32768, the byte counts
    // computed below stay far inside 64 bits.
    if (width <= 0 || height <= 0 || width > MaxImageSide || height > MaxImageSide)
        coder.failDecoding("image size out of range");
    // The conversion loop reads exactly four one-byte components per pixel, so no other layout can
    // pass.
    if (bitsPerComponent != 8 || bitsPerPixel != 32) coder.failDecoding("image pixel layout not supported");
    // Rows may end in up to 64 bytes of padding: a width of 10 allows row lengths from 40 to 104.
    if (bytesPerRow < width * 4 || bytesPerRow > width * 4 + 64) coder.failDecoding("image row length does not fit its width");
    newCGColorSpaceDecodeForKey(coder, subkey(key, ".colorSpace"));
    Data pixels = coder.decodeData(subkey(key, ".provider"));
    // The loop below indexes the data without further checks. An exact match here, together with
    // the minimum row length, keeps its last read inside the buffer.
    if (static_cast<std::int64_t>(pixels.size()) != bytesPerRow * height)
        coder.failDecoding("image byte count does not match its size");
    std::int64_t components = coder.decodeInteger(subkey(key, ".numberOfComponents"));
    if (components != 0) {
        // A decode array has one pair per component of the colour space.
        if (components != 3) coder.failDecoding("image decode array does not match its colour space");
        for (std::int64_t i = 0; i < components; ++i) {
            std::string lower = format("%.*s.decode[%lld].lower", int(key.size()), key.data(), (long long)i);
            std::string upper = format("%.*s.decode[%lld].upper", int(key.size()), key.data(), (long long)i);
            if (!coder.containsValueForKey(lower) || !coder.containsValueForKey(upper))
                coder.failDecoding("image decode array shorter than its component count");
        }
        // FIXME: the drawing platform applies no decode array; the pairs are
        // checked and then left unused.
    }
    // The stored words are premultiplied native ARGB (little-endian: B, G,
    // R, A); the platform builds images from straight RGBA.
    Data rgba(static_cast<size_t>(width * height * 4));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + y * bytesPerRow;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 4;
            // Output rows are packed without padding. With width 10 and stored rows of 44 bytes,
            // the second row is read from offset 44 and written at 40.
            std::uint8_t* out = rgba.data() + (y * width + x) * 4;
            std::uint8_t a = p[3];
            // Undoes the premultiplication, rounding to nearest by adding half the alpha:
            // component 64 at alpha 128 gives (16320 + 64) / 128 = 128. Zero alpha would divide by
            // zero and so gives 0. A component larger than its alpha would exceed 255 and is
            // capped before the cast can wrap it.
            auto straight = [a](std::uint8_t c) -> std::uint8_t {
                if (a == 0) return 0;
                return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
            };
            // Bytes 2 and 0 trade places, turning blue, green, red into red, green, blue.
            out[0] = straight(p[2]);
            out[1] = straight(p[1]);
            out[2] = straight(p[0]);
            out[3] = a;
        }
    }
    return CGImage::createWithRGBA(static_cast<size_t>(width), static_cast<size_t>(height), rgba.data(),
                                   static_cast<size_t>(width * 4));
}

void encodeDecimal(NSCoder& coder, const NSDecimal& value, std::string_view key) {
    coder.encodeDecimalNumber(value, key);
}

// A value that cannot be read becomes NaN, so callers can tell it from a stored zero.
NSDecimal decodeDecimalForKey(NSCoder& coder, std::string_view key) {
    NSDecimal value;
    return coder.decodeDecimalNumber(key, &value) ? value : NSDecimalNotANumber();
}

} // namespace zd
