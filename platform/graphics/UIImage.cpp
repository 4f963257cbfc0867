#include "platform/graphics/UIImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/ImageSurface.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zd {

namespace {

std::atomic<std::uint64_t> maxPixels{24'000'000};

Error imageError(UIImage::ErrorCode code, std::string description) {
    return Error::withDescription(UIImage::ErrorDomain, code, std::move(description));
}

void fail(std::optional<Error>* error, UIImage::ErrorCode code, std::string description) {
    if (error) *error = imageError(code, std::move(description));
}

UIImageOrientation orientationFromExif(const char* value) {
    if (!value) return UIImageOrientation::Up;
    switch (std::atoi(value)) {
    case 2: return UIImageOrientation::UpMirrored;
    case 3: return UIImageOrientation::Down;
    case 4: return UIImageOrientation::DownMirrored;
    case 5: return UIImageOrientation::LeftMirrored;
    case 6: return UIImageOrientation::Right;
    case 7: return UIImageOrientation::RightMirrored;
    case 8: return UIImageOrientation::Left;
    default: return UIImageOrientation::Up;
    }
}

Ref<CGImage> imageFromPixbuf(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return nullptr;
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    if (channels == 4) return CGImage::createWithRGBA(size_t(w), size_t(h), pixels, size_t(stride), alpha);
    std::vector<std::uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const guint8* in = pixels + size_t(y) * size_t(stride);
        std::uint8_t* out = rgba.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, in += channels, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    return CGImage::createWithRGBA(size_t(w), size_t(h), rgba.data(), size_t(w) * 4, false);
}

// Whether JPEG bytes reach the end-of-image marker after their last scan.
// The decoder fills the rows of a cut JPEG with grey and reports success, so
// only the missing marker tells a file cut short. Bytes after it are allowed.
bool jpegIsWhole(std::span<const std::uint8_t> bytes) {
    auto marker = [&](size_t i, std::uint8_t code) { return bytes[i] == 0xFF && bytes[i + 1] == code; };
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (marker(i, 0xDA)) lastScan = i;
    for (size_t i = lastScan; i + 1 < bytes.size(); ++i)
        if (marker(i, 0xD9)) return true;
    return false;
}

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Whether PNG bytes hold their end chunk. An interlaced picture cut short
// has rows from its earlier passes everywhere, so the rows decoded cannot
// tell.
bool pngIsWhole(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return std::search(bytes.begin(), bytes.end(), std::begin(end), std::end(end)) != bytes.end();
}

bool looksLikePng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

// Whether the bytes are a JPEG or a PNG that stops before its end marker.
bool cutBeforeEndMarker(std::span<const std::uint8_t> bytes) {
    if (looksLikeJpeg(bytes)) return !jpegIsWhole(bytes);
    if (looksLikePng(bytes)) return !pngIsWhole(bytes);
    return false;
}

bool looksLikeGif(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 6 && std::equal(bytes.begin(), bytes.begin() + 3, "GIF") && bytes[3] == '8' &&
           (bytes[4] == '7' || bytes[4] == '9') && bytes[5] == 'a';
}

// A loader for the format the first bytes name. Left to itself the loader
// asks the desktop's content-type guesser, which costs more than decoding a
// small image; the formats the forums send are told by their signatures.
GdkPixbufLoader* loaderFor(std::span<const std::uint8_t> bytes) {
    const char* type = looksLikePng(bytes) ? "png" : looksLikeJpeg(bytes) ? "jpeg" : looksLikeGif(bytes) ? "gif" : nullptr;
    if (type)
        if (GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr)) return loader;
    return gdk_pixbuf_loader_new();
}

struct LoaderGuard {
    explicit LoaderGuard(std::span<const std::uint8_t> bytes) : loader(loaderFor(bytes)) {}
    LoaderGuard(const LoaderGuard&) = delete;
    LoaderGuard& operator=(const LoaderGuard&) = delete;
    GdkPixbufLoader* loader;
    bool closed = false;
    ~LoaderGuard() {
        if (!closed) gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
};

// What a file's first bytes tell: the format, when the decoder knows it, and
// the pixel size, when the header within them gives it.
constexpr size_t HeadBytes = 64 * 1024;
constexpr size_t ReadChunkBytes = 4 * 1024 * 1024;

struct Header {
    bool knownFormat = false;
    int width = 0, height = 0;
};

Header readHeader(std::span<const std::uint8_t> head) {
    Header header;
    if (head.empty()) return header;
    LoaderGuard guard(head);
    // Only the header is wanted: asking for a zero size stops the loader
    // before it allocates the picture.
    g_signal_connect(guard.loader, "size-prepared",
                     G_CALLBACK(+[](GdkPixbufLoader* loader, int w, int h, gpointer data) {
                         auto* found = static_cast<Header*>(data);
                         found->width = w;
                         found->height = h;
                         gdk_pixbuf_loader_set_size(loader, 0, 0);
                     }),
                     &header);
    gdk_pixbuf_loader_write(guard.loader, head.data(), head.size(), nullptr);
    if (!gdk_pixbuf_loader_get_format(guard.loader)) {
        // The loader holds back a short file until it has enough to tell
        // the format by; closing makes it decide.
        guard.closed = true;
        gdk_pixbuf_loader_close(guard.loader, nullptr);
    }
    header.knownFormat = gdk_pixbuf_loader_get_format(guard.loader) != nullptr;
    return header;
}

// The largest file a picture within the pixel limit can come in: 8 bytes a
// pixel (16-bit RGBA stored uncompressed, the most any format read here
// takes) and room for metadata such as colour profiles and EXIF.
std::uint64_t largestImageFile(std::uint64_t pixels) {
    constexpr std::uint64_t Metadata = 16 * 1024 * 1024;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    return pixels > (most - Metadata) / 8 ? most : pixels * 8 + Metadata;
}

// Whether a bundle name stays inside the bundle folder.
bool isSafeResourceName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return false;
    return true;
}

// The transform, in a y-up space of the upright size (w, h), that stands
// the stored pixels upright; *drawSize receives the rectangle to draw them in.
void orientationTransform(CGContext& c, UIImageOrientation o, CGFloat w, CGFloat h, CGSize* drawSize) {
    constexpr CGFloat pi = 3.141592653589793;
    switch (o) {
    case UIImageOrientation::Down:
    case UIImageOrientation::DownMirrored:
        c.translateCTM(w, h);
        c.rotateCTM(pi);
        break;
    case UIImageOrientation::Left:
    case UIImageOrientation::LeftMirrored:
        c.translateCTM(w, 0);
        c.rotateCTM(pi / 2);
        break;
    case UIImageOrientation::Right:
    case UIImageOrientation::RightMirrored:
        c.translateCTM(0, h);
        c.rotateCTM(-pi / 2);
        break;
    default: break;
    }
    switch (o) {
    case UIImageOrientation::UpMirrored:
    case UIImageOrientation::DownMirrored:
        c.translateCTM(w, 0);
        c.scaleCTM(-1, 1);
        break;
    case UIImageOrientation::LeftMirrored:
    case UIImageOrientation::RightMirrored:
        c.translateCTM(h, 0);
        c.scaleCTM(-1, 1);
        break;
    default: break;
    }
    const bool sideways = o == UIImageOrientation::Left || o == UIImageOrientation::Right ||
                          o == UIImageOrientation::LeftMirrored || o == UIImageOrientation::RightMirrored;
    *drawSize = sideways ? CGSizeMake(h, w) : CGSizeMake(w, h);
}

// Draws `image` upright into rect of a top-left user space.
void drawOriented(CGContext& c, const CGImage& image, UIImageOrientation o, CGSize uprightSize, CGRect rect) {
    if (uprightSize.width <= 0 || uprightSize.height <= 0) return;
    c.saveGState();
    c.translateCTM(rect.origin.x, rect.origin.y + rect.size.height);
    c.scaleCTM(rect.size.width / uprightSize.width, -rect.size.height / uprightSize.height);
    CGSize drawSize;
    orientationTransform(c, o, uprightSize.width, uprightSize.height, &drawSize);
    c.drawImage(CGRectMake(0, 0, drawSize.width, drawSize.height), image);
    c.restoreGState();
}

} // namespace

UIImage::UIImage(Ref<zd::CGImage> image, CGFloat scale, UIImageOrientation orientation)
    : image_(std::move(image)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {
    ZD_ASSERT(image_ != nullptr, "UIImage needs pixels");
}

std::uint64_t UIImage::maximumPixelCount() { return maxPixels.load(); }
void UIImage::setMaximumPixelCount(std::uint64_t pixels) { maxPixels.store(pixels); }

Ref<UIImage> UIImage::decode(std::span<const std::uint8_t> bytes, CGFloat scale, std::optional<Error>* error) {
    if (bytes.empty()) {
        fail(error, Undecodable, "The image data is empty.");
        return nullptr;
    }
    LoaderGuard guard(bytes);
    struct Check {
        std::uint64_t limit;
        bool tooLarge = false;
        int width = 0, height = 0;
        int rowsDecoded = 0;  // decoders fill rows from the top
    } check{maximumPixelCount()};
    // Refuse before the decoder allocates: asking for a zero size makes
    // every loader stop with an error instead of decoding.
    g_signal_connect(guard.loader, "size-prepared",
                     G_CALLBACK(+[](GdkPixbufLoader* loader, int w, int h, gpointer data) {
                         auto* c = static_cast<Check*>(data);
                         c->width = w;
                         c->height = h;
                         if (w <= 0 || h <= 0 || std::uint64_t(w) * std::uint64_t(h) > c->limit) {
                             c->tooLarge = w > 0 && h > 0;
                             gdk_pixbuf_loader_set_size(loader, 0, 0);
                         }
                     }),
                     &check);
    // Some decoders hand back a truncated file's picture with its lower
    // part never written; what they report as decoded tells it apart.
    g_signal_connect(guard.loader, "area-updated",
                     G_CALLBACK(+[](GdkPixbufLoader*, int, int y, int, int h, gpointer data) {
                         auto* c = static_cast<Check*>(data);
                         c->rowsDecoded = std::max(c->rowsDecoded, y + h);
                     }),
                     &check);
    GError* gerror = nullptr;
    bool ok = gdk_pixbuf_loader_write(guard.loader, bytes.data(), bytes.size(), &gerror);
    if (ok) {
        guard.closed = true;
        ok = gdk_pixbuf_loader_close(guard.loader, &gerror);
    }
    if (check.tooLarge) {
        if (gerror) g_error_free(gerror);
        fail(error, TooLarge,
             format("The image is %d × %d pixels, more than the %llu allowed.", check.width, check.height,
                    static_cast<unsigned long long>(check.limit)));
        return nullptr;
    }
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(guard.loader) : nullptr;
    if (pixbuf && (check.rowsDecoded < gdk_pixbuf_get_height(pixbuf) || cutBeforeEndMarker(bytes))) {
        fail(error, Undecodable, "The image data is cut short.");
        return nullptr;
    }
    if (!pixbuf) {
        std::string reason = gerror ? gerror->message : "unknown format";
        if (gerror) g_error_free(gerror);
        fail(error, Undecodable, "The image could not be decoded: " + reason);
        return nullptr;
    }
    Ref<zd::CGImage> image = imageFromPixbuf(pixbuf);
    if (!image) {
        fail(error, Undecodable, "The image has an unsupported pixel layout.");
        return nullptr;
    }
    return make<UIImage>(std::move(image), scale, orientationFromExif(gdk_pixbuf_get_option(pixbuf, "orientation")));
}

Ref<UIImage> UIImage::decodeFile(const std::string& path, std::optional<Error>* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, FileNotFound, "No image file at " + path);
        return nullptr;
    }
    // The file is judged before it is read whole: by its size, then by what
    // its first bytes say of its format and pixel size.
    const std::uint64_t limit = maximumPixelCount();
    const std::uint64_t largest = largestImageFile(limit);
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > largest) {
        fail(error, TooLarge,
             format("The image file is %llu bytes, more than a picture of %llu pixels can take.",
                    static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit)));
        return nullptr;
    }
    Data bytes(HeadBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    const Header header = readHeader(bytes);
    if (!header.knownFormat) {
        fail(error, Undecodable, "The file is not an image of a format that can be read.");
        return nullptr;
    }
    if (header.width > 0 && header.height > 0 && std::uint64_t(header.width) * std::uint64_t(header.height) > limit) {
        fail(error, TooLarge,
             format("The image is %d × %d pixels, more than the %llu allowed.", header.width, header.height,
                    static_cast<unsigned long long>(limit)));
        return nullptr;
    }
    // The rest, never more than the largest file allowed (a file may grow
    // meanwhile, or be no regular file at all).
    while (in && bytes.size() <= largest) {
        const size_t start = bytes.size();
        bytes.resize(start + std::min<std::uint64_t>(ReadChunkBytes, largest + 1 - start));
        in.read(reinterpret_cast<char*>(bytes.data() + start), static_cast<std::streamsize>(bytes.size() - start));
        bytes.resize(start + static_cast<size_t>(in.gcount()));
    }
    if (bytes.size() > largest) {
        fail(error, TooLarge, format("The image file is larger than a picture of %llu pixels can take.",
                                     static_cast<unsigned long long>(limit)));
        return nullptr;
    }
    const std::string stem = std::filesystem::path(path).stem().string();
    const CGFloat scale = stem.size() > 3 && stem.ends_with("@2x") ? 2 : 1;
    return decode(bytes, scale, error);
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) { return decodeFile(path, nullptr); }

Ref<UIImage> UIImage::imageWithData(const Data& data) { return decode(data, 1, nullptr); }

Ref<UIImage> UIImage::imageWithCGImage(Ref<zd::CGImage> image) {
    return imageWithCGImage(std::move(image), 1, UIImageOrientation::Up);
}

Ref<UIImage> UIImage::imageWithCGImage(Ref<zd::CGImage> image, CGFloat scale, UIImageOrientation orientation) {
    if (!image) return nullptr;
    return make<UIImage>(std::move(image), scale, orientation);
}

std::string UIImage::bundleDirectory() { return Bundle::main().resourcePath(); }

namespace {

// Looked up by the name as it is asked for, without a copy of it.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

std::mutex namedMutex;
std::unordered_map<std::string, Ref<UIImage>, NameHash, std::equal_to<>> namedImages;
// The files looked for and missing, so each is looked for once; and the
// names asked for that were missing, in the order first asked.
std::unordered_set<std::string> missingFiles;
std::vector<std::string> missingNames;

} // namespace

Ref<UIImage> UIImage::imageNamed(std::string_view name) {
    // Every row's icons come by name, again and again: a picture already
    // held is answered before any path is built. Only a safe name was ever
    // kept.
    {
        std::lock_guard lock(namedMutex);
        if (auto it = namedImages.find(name); it != namedImages.end()) return it->second;
    }
    if (!isSafeResourceName(name)) {
        zlog("UIImage: refusing resource name outside the bundle");
        return nullptr;
    }
    const std::string key(name);
    std::filesystem::path base = std::filesystem::path(bundleDirectory()) / key;
    if (!base.has_extension()) base += ".png";
    const bool doubledToo = UIGraphicsMainScreenScale() >= 2;
    // A miss is the file's at the screen's scale: another folder or scale
    // looks again.
    const std::string missKey = base.string() + (doubledToo ? " @2x" : "");
    {
        std::lock_guard lock(namedMutex);
        if (missingFiles.contains(missKey)) return nullptr;
    }
    Ref<UIImage> image;
    if (doubledToo) {
        auto doubled = base.parent_path() / (base.stem().string() + "@2x" + base.extension().string());
        if (std::filesystem::exists(doubled)) image = decodeFile(doubled.string(), nullptr);
    }
    if (!image) image = decodeFile(base.string(), nullptr);
    std::lock_guard lock(namedMutex);
    if (!image) {
        if (missingFiles.insert(missKey).second &&
            std::find(missingNames.begin(), missingNames.end(), key) == missingNames.end())
            missingNames.push_back(key);
        return nullptr;
    }
    namedImages.emplace(key, image);
    return image;
}

std::vector<std::string> UIImage::namesNotFound() {
    std::lock_guard lock(namedMutex);
    return missingNames;
}

CGSize UIImage::size() const {
    CGSize s{CGFloat(image_->width()) / scale_, CGFloat(image_->height()) / scale_};
    switch (orientation_) {
    case UIImageOrientation::Left:
    case UIImageOrientation::Right:
    case UIImageOrientation::LeftMirrored:
    case UIImageOrientation::RightMirrored: return {s.height, s.width};
    default: return s;
    }
}

Ref<UIImage> UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    auto copy = make<UIImage>(image_, scale_, orientation_);
    copy->leftCapWidth_ = std::max(0, leftCapWidth);
    copy->topCapHeight_ = std::max(0, topCapHeight);
    return copy;
}

void UIImage::drawInContext(CGContext& c, CGRect rect) const {
    rect = CGRectStandardize(rect);
    const CGSize own = size();
    const bool stretch = (leftCapWidth_ > 0 || topCapHeight_ > 0) && !(rect.size == own);
    if (!stretch) return drawOriented(c, *image_, orientation_, own, rect);

    // The cap column and row are one point wide; everything else keeps its size.
    auto cuts = [](int cap, CGFloat length, CGFloat target, CGFloat src[4], CGFloat dst[4]) {
        if (cap <= 0 || cap + 1 > length) {
            src[0] = src[1] = 0; src[2] = src[3] = length;
            dst[0] = dst[1] = 0; dst[2] = dst[3] = target;
            return;
        }
        const CGFloat end = length - cap - 1;
        src[0] = 0; src[1] = cap; src[2] = cap + 1; src[3] = length;
        dst[0] = 0; dst[1] = cap; dst[2] = target - end; dst[3] = target;
    };
    CGFloat sx[4], dx[4], sy[4], dy[4];
    cuts(leftCapWidth_, own.width, rect.size.width, sx, dx);
    cuts(topCapHeight_, own.height, rect.size.height, sy, dy);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            CGRect src = CGRectMake(sx[i] * scale_, sy[j] * scale_, (sx[i + 1] - sx[i]) * scale_, (sy[j + 1] - sy[j]) * scale_);
            CGRect dst = CGRectMake(rect.origin.x + dx[i], rect.origin.y + dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 || dst.size.height <= 0) continue;
            Ref<zd::CGImage> piece = zd::CGImage::createWithImageInRect(image_, src);
            if (piece) drawOriented(c, *piece, UIImageOrientation::Up, src.size, dst);
        }
    }
}

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({point, size()}); }

void UIImage::drawAtPoint(CGPoint point, CGBlendMode mode, CGFloat alpha) const {
    drawInRect({point, size()}, mode, alpha);
}

void UIImage::drawInRect(CGRect rect) const {
    if (CGContext* c = UIGraphicsGetCurrentContext()) drawInContext(*c, rect);
}

void UIImage::drawInRect(CGRect rect, CGBlendMode mode, CGFloat alpha) const {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    c->saveGState();
    c->setBlendMode(mode);
    c->setAlpha(alpha);
    drawInContext(*c, rect);
    c->restoreGState();
}

void UIImage::drawAsPatternInRect(CGRect rect) const {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGSize own = size();
    c->saveGState();
    c->clipToRect(rect);
    // Flipped, a tile's first row lands at its top on screen.
    c->scaleCTM(1, -1);
    c->drawTiledImage(CGRectMake(0, 0, own.width, own.height), *image_);
    c->restoreGState();
}

namespace {

// The image's pixels turned upright (the stored ones when already upright).
Ref<CGImage> uprightPixels(const UIImage& image) {
    if (image.imageOrientation() == UIImageOrientation::Up) return image.CGImage();
    const CGSize s = image.size();
    const size_t w = size_t(std::lround(s.width * image.scale())), h = size_t(std::lround(s.height * image.scale()));
    Ref<CGContext> c = CGContext::createImageContext(CGSizeMake(CGFloat(w), CGFloat(h)), false, 1);
    if (!c) return nullptr;
    drawOriented(*c, *image.CGImage(), image.imageOrientation(), CGSizeMake(CGFloat(w), CGFloat(h)),
                 CGRectMake(0, 0, CGFloat(w), CGFloat(h)));
    return c->makeImage();
}

} // namespace

std::optional<Data> UIImagePNGRepresentation(const Ref<UIImage>& image) {
    if (!image) return std::nullopt;
    Ref<CGImage> pixels = uprightPixels(*image);
    if (!pixels) return std::nullopt;
    Data out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<Data*>(closure);
        sink->insert(sink->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(pixels->surface().surface, write, &out) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return out;
}

std::optional<Data> UIImageJPEGRepresentation(const Ref<UIImage>& image, CGFloat compressionQuality) {
    if (!image) return std::nullopt;
    Ref<CGImage> pixels = uprightPixels(*image);
    if (!pixels) return std::nullopt;
    const int w = int(pixels->width()), h = int(pixels->height());
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (!pixbuf) return std::nullopt;
    guint8* dst = gdk_pixbuf_get_pixels(pixbuf);
    const int dstStride = gdk_pixbuf_get_rowstride(pixbuf);
    const Data src = pixels->copyData();
    const size_t srcStride = pixels->bytesPerRow();
    // JPEG has no alpha: transparent parts come out black, as premultiplied pixels are.
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.data() + size_t(y) * srcStride);
        guint8* out = dst + size_t(y) * size_t(dstStride);
        for (int x = 0; x < w; ++x, out += 3) {
            out[0] = guint8((in[x] >> 16) & 255);
            out[1] = guint8((in[x] >> 8) & 255);
            out[2] = guint8(in[x] & 255);
        }
    }
    const int quality = std::clamp(int(std::lround(compressionQuality * 100)), 1, 100);
    const std::string qualityText = std::to_string(quality);
    gchar* buffer = nullptr;
    gsize length = 0;
    GError* gerror = nullptr;
    const bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", &gerror, "quality",
                                              qualityText.c_str(), nullptr);
    g_object_unref(pixbuf);
    if (!ok) {
        if (gerror) {
            zlog("UIImageJPEGRepresentation: %s", gerror->message);
            g_error_free(gerror);
        }
        return std::nullopt;
    }
    Data out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

} // namespace zd
