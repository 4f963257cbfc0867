// UIImage: a decoded picture with its scale, orientation and stretch caps.
//
// Images are decoded with gdk-pixbuf (PNG, JPEG, GIF and what else it
// reads; the first frame of an animation). A decode refuses a picture whose
// pixel count exceeds maximumPixelCount(), so a hostile file cannot make the
// process allocate gigabytes; decodeFile() first judges a file by its size
// and its first bytes (format, announced size), so one larger than any
// allowed picture can be is never read. decode() reports why it failed, the
// platform style constructors answer nullptr. A JPEG's EXIF orientation becomes the
// image's orientation: size() is the upright size and drawing turns the
// pixels upright. A "@2x" image has scale 2 and half as many points as
// pixels.
//
// imageNamed looks in the bundle's resource folder (Bundle::main(): the
// folder $ZENDREL_BUNDLE_DIR when set, else share/zendrel beside the
// program's folder). It refuses names that climb out of it, prefers
// "name@2x.png" on a screen of scale 2, adds ".png" to a name without an
// extension, and keeps what it found for the process's life; a file it
// missed is not looked for again (in that folder, at that scale), and
// namesNotFound() lists the names it missed, so a benchmark or a check can
// tell that pictures were missing rather than measure without them.
//
// Drawing uses the current context (UIGraphics.h) with the top-left origin.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

enum class UIImageOrientation { Up = 0, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

class UIImage : public Object {
public:
    // Error domain of decode() and its codes.
    static constexpr const char* ErrorDomain = "ZDImageErrorDomain";
    enum ErrorCode : std::int64_t { FileNotFound = 1, Undecodable = 2, TooLarge = 3 };

    UIImage(Ref<zd::CGImage> image, CGFloat scale, UIImageOrientation orientation);

    static Ref<UIImage> decode(std::span<const std::uint8_t> bytes, CGFloat scale, std::optional<Error>* error);
    static Ref<UIImage> decodeFile(const std::string& path, std::optional<Error>* error);

    static Ref<UIImage> imageNamed(std::string_view name);
    // The names imageNamed missed, in the order first asked for.
    static std::vector<std::string> namesNotFound();
    static Ref<UIImage> imageWithContentsOfFile(const std::string& path);
    static Ref<UIImage> imageWithData(const Data& data);
    static Ref<UIImage> imageWithCGImage(Ref<zd::CGImage> image);
    static Ref<UIImage> imageWithCGImage(Ref<zd::CGImage> image, CGFloat scale, UIImageOrientation orientation);

    // The folder imageNamed reads (the main bundle's resource path).
    static std::string bundleDirectory();
    // Pixels (width × height) a decode accepts; 24 million unless changed.
    static std::uint64_t maximumPixelCount();
    static void setMaximumPixelCount(std::uint64_t pixels);

    // Upright size in points.
    CGSize size() const;
    CGFloat scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    const Ref<zd::CGImage>& CGImage() const { return image_; }

    // Drawn larger, only the column at leftCapWidth and the row at
    // topCapHeight stretch (a zero cap stretches the whole axis).
    Ref<UIImage> stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return leftCapWidth_; }
    int topCapHeight() const { return topCapHeight_; }

    void drawAtPoint(CGPoint point) const;
    void drawAtPoint(CGPoint point, CGBlendMode mode, CGFloat alpha) const;
    void drawInRect(CGRect rect) const;
    void drawInRect(CGRect rect, CGBlendMode mode, CGFloat alpha) const;
    // Tiles the image from the context's origin over rect.
    void drawAsPatternInRect(CGRect rect) const;

    // Draws into any context (the members above use the current one).
    void drawInContext(CGContext& context, CGRect rect) const;

private:
    Ref<zd::CGImage> image_;
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientation::Up;
    int leftCapWidth_ = 0;
    int topCapHeight_ = 0;
};

// PNG and JPEG encodings (quality 0..1) of the upright image; nullopt for a
// null image or a failed encode.
std::optional<Data> UIImagePNGRepresentation(const Ref<UIImage>& image);
std::optional<Data> UIImageJPEGRepresentation(const Ref<UIImage>& image, CGFloat compressionQuality);

} // namespace zd
