// Decoding, encoding, orientation, stretching and bundle lookup of images.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zd;

namespace {

Data readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr RGBA8 kRed{255, 0, 0, 255};
constexpr RGBA8 kGreen{0, 255, 0, 255};
constexpr RGBA8 kBlue{0, 0, 255, 255};

bool nearColor(RGBA8 a, RGBA8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// A picture with a distinct colour in each quadrant, 8 × 4 pixels:
// red top left, green top right, blue bottom left, white bottom right.
Ref<UIImage> quadrants() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            RGBA8 p = y < 2 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : RGBA8{255, 255, 255, 255});
            rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(8, 4, rgba.data(), 32));
}

// Inserts an EXIF block with the given orientation tag after the JPEG's start marker.
Data withExifOrientation(const Data& jpeg, std::uint8_t orientation) {
    const std::uint8_t exif[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,                    // APP1, length 34
        'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                        // big-endian TIFF header
        0x00, 0x01,                                                          // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, orientation, 0x00, 0x00,  // Orientation, SHORT
        0x00, 0x00, 0x00, 0x00};                                             // no next IFD
    Data out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), std::begin(exif), std::end(exif));
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace

TEST(UIImage, DecodesEachFormat) {
    std::optional<Error> error;
    auto png = UIImage::decodeFile("tests/data/quad.png", &error);
    ASSERT_TRUE(png) << error->description();
    EXPECT_EQ(png->size(), CGSizeMake(2, 2));
    EXPECT_EQ(png->CGImage()->pixelAt(0, 0), kRed);
    EXPECT_EQ(png->CGImage()->pixelAt(1, 0), kGreen);
    EXPECT_EQ(png->CGImage()->pixelAt(0, 1), kBlue);
    EXPECT_PRED3(nearColor, png->CGImage()->pixelAt(1, 1), (RGBA8{255, 255, 255, 128}), 1);

    auto gif = UIImage::decodeFile("tests/data/twoframes.gif", &error);
    ASSERT_TRUE(gif) << error->description();
    EXPECT_EQ(gif->size(), CGSizeMake(2, 1));
    EXPECT_EQ(gif->CGImage()->pixelAt(0, 0), kRed);  // the first frame, not the green second one
    EXPECT_EQ(gif->CGImage()->pixelAt(1, 0), kBlue);

    auto jpegData = UIImageJPEGRepresentation(quadrants(), 1.0);
    ASSERT_TRUE(jpegData);
    auto jpeg = UIImage::decode(*jpegData, 1, &error);
    ASSERT_TRUE(jpeg) << error->description();
    EXPECT_EQ(jpeg->size(), CGSizeMake(8, 4));
    EXPECT_EQ(jpeg->CGImage()->alphaInfo(), CGImageAlphaInfo::None);
    EXPECT_PRED3(nearColor, jpeg->CGImage()->pixelAt(0, 0), kRed, 40);
    EXPECT_PRED3(nearColor, jpeg->CGImage()->pixelAt(7, 0), kGreen, 40);
}

TEST(UIImage, PNGEncodingRoundTripsExactly) {
    auto image = quadrants();
    auto data = UIImagePNGRepresentation(image);
    ASSERT_TRUE(data);
    auto back = UIImage::imageWithData(*data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CGImage()->copyData(), image->CGImage()->copyData());
    EXPECT_FALSE(UIImagePNGRepresentation(nullptr));
}

TEST(UIImage, RefusesDamagedAndOversizedFiles) {
    struct Case { const char* path; std::int64_t code; };
    for (Case k : {Case{"tests/data/damaged.png", UIImage::Undecodable}, Case{"tests/data/huge.png", UIImage::TooLarge},
                   Case{"tests/data/missing.png", UIImage::FileNotFound}}) {
        std::optional<Error> error;
        EXPECT_EQ(UIImage::decodeFile(k.path, &error), nullptr) << k.path;
        ASSERT_TRUE(error) << k.path;
        EXPECT_EQ(error->domain(), UIImage::ErrorDomain);
        EXPECT_EQ(error->code(), k.code) << k.path << ": " << error->description();
    }
    std::optional<Error> error;
    const Data garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(UIImage::decode(garbage, 1, &error), nullptr);
    EXPECT_EQ(error->code(), UIImage::Undecodable);
    EXPECT_EQ(UIImage::imageWithData({}), nullptr);
}

// Bytes the process holds at its peak since the last resetPeakMemory().
std::uint64_t peakMemorySinceReset() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}
std::uint64_t resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return peakMemorySinceReset();
}

// A file is judged by its size and its first bytes before it is read whole:
// sparse files of zeros, and a real header announcing too many pixels in
// front of a long tail, are refused while holding almost nothing.
TEST(UIImage, AFileIsJudgedBeforeItIsRead) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zd-image-files-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    constexpr std::uint64_t MiB = 1 << 20;
    struct Case {
        const char* name;
        Data head;
        std::uint64_t size;
        std::int64_t code;
    };
    const Case cases[] = {
        {"zeros", {}, 64 * MiB, UIImage::Undecodable},               // no format at all
        {"announced.png", readFile("tests/data/huge.png"), 64 * MiB, UIImage::TooLarge}, // 60000 × 60000
        {"gigabyte", {}, 1024 * MiB, UIImage::TooLarge},             // more than any allowed picture takes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.head.data()), c.head.size());
        fs::resize_file(path, c.size);

        const std::uint64_t before = resetPeakMemory();
        std::optional<Error> error;
        EXPECT_EQ(UIImage::decodeFile(path.string(), &error), nullptr);
        const std::uint64_t grown = peakMemorySinceReset() - before;
        fs::remove(path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code) << error->description();
        EXPECT_LT(grown, 16 * MiB) << "the file was read whole";
    }
    fs::remove_all(folder);
}

TEST(UIImage, AJPEGCutShortIsRefused) {
    // The decoder fills a cut JPEG's missing rows with grey and reports
    // success; the picture must not pass for the whole one.
    auto canvas = CGContext::createImageContext(CGSizeMake(64, 64), true, 1);
    canvas->setRGBFillColor(1, 0, 0, 1);
    canvas->fillRect(CGRectMake(0, 0, 32, 64));
    std::optional<Data> jpeg = UIImageJPEGRepresentation(UIImage::imageWithCGImage(canvas->makeImage()), 0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(UIImage::decode(*jpeg, 1, nullptr));
    Data trailing = *jpeg;
    trailing.insert(trailing.end(), {0, 0, 0, 0});
    EXPECT_TRUE(UIImage::decode(trailing, 1, nullptr)) << "bytes after the end marker are tolerated";
    for (size_t keep : {jpeg->size() / 2, jpeg->size() - 2}) {
        SCOPED_TRACE(keep);
        std::optional<Error> error;
        EXPECT_EQ(UIImage::decode(std::span(jpeg->data(), keep), 1, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), UIImage::Undecodable) << error->description();
    }
}

TEST(UIImage, AnInterlacedPNGCutShortIsRefused) {
    // Earlier passes already reach the last row, so the rows decoded do not
    // tell; the missing end chunk does.
    const Data png = readFile("tests/data/interlaced.png");
    ASSERT_FALSE(png.empty());
    EXPECT_TRUE(UIImage::decode(png, 1, nullptr));
    for (size_t keep : {png.size() / 2, png.size() * 3 / 4, png.size() - 12}) {
        SCOPED_TRACE(keep);
        std::optional<Error> error;
        EXPECT_EQ(UIImage::decode(std::span(png.data(), keep), 1, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), UIImage::Undecodable) << error->description();
    }
}

TEST(UIImage, PixelLimitAppliesToEveryFormat) {
    struct Restore {
        std::uint64_t saved = UIImage::maximumPixelCount();
        ~Restore() { UIImage::setMaximumPixelCount(saved); }
    } restore;
    UIImage::setMaximumPixelCount(1);
    auto jpegData = UIImageJPEGRepresentation(quadrants(), 0.8);
    for (const Data& bytes : {readFile("tests/data/quad.png"), readFile("tests/data/twoframes.gif"), *jpegData}) {
        std::optional<Error> error;
        EXPECT_EQ(UIImage::decode(bytes, 1, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), UIImage::TooLarge) << error->description();
    }
}

TEST(UIImage, ExifOrientationStandsThePictureUpright) {
    auto jpeg = UIImageJPEGRepresentation(quadrants(), 1.0);
    // 6: the stored picture must turn a quarter clockwise to stand upright.
    auto image = UIImage::imageWithData(withExifOrientation(*jpeg, 6));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::Right);
    EXPECT_EQ(image->size(), CGSizeMake(4, 8));
    auto c = CGContext::createImageContext(CGSizeMake(4, 8), false, 1);
    c->setInterpolationQuality(CGInterpolationQuality::None);
    UIGraphicsPushContext(c);
    image->drawInRect(CGRectMake(0, 0, 4, 8));
    UIGraphicsPopContext();
    // Turned clockwise, the old bottom-left (blue) is at the top left and red at the top right.
    EXPECT_PRED3(nearColor, c->pixelAt(0, 0), kBlue, 60);
    EXPECT_PRED3(nearColor, c->pixelAt(3, 0), kRed, 60);
    EXPECT_PRED3(nearColor, c->pixelAt(3, 7), kGreen, 60);

    // The encoders write the upright picture.
    auto upright = UIImage::imageWithData(*UIImagePNGRepresentation(image));
    EXPECT_EQ(upright->imageOrientation(), UIImageOrientation::Up);
    EXPECT_EQ(upright->size(), CGSizeMake(4, 8));
}

TEST(UIImage, ATallTurnedPictureStillWritesUpright) {
    // Any side a picture may decode with, a drawing context can hold too.
    std::vector<std::uint8_t> rgba(2 * 20000 * 4, 255);
    auto tall = UIImage::imageWithCGImage(CGImage::createWithRGBA(2, 20000, rgba.data(), 8));
    ASSERT_TRUE(tall);
    auto turned = UIImage::imageWithData(withExifOrientation(*UIImageJPEGRepresentation(tall, 0.5), 6));
    ASSERT_TRUE(turned);
    auto png = UIImagePNGRepresentation(turned);
    ASSERT_TRUE(png);
    EXPECT_EQ(UIImage::imageWithData(*png)->size(), CGSizeMake(20000, 2));
}

TEST(UIImage, StretchableCapsKeepTheCornersAndStretchTheMiddle) {
    // 5 × 5: a red border one pixel wide around blue.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            bool border = x == 0 || y == 0 || x == 4 || y == 4;
            rgba.insert(rgba.end(), {std::uint8_t(border ? 255 : 0), 0, std::uint8_t(border ? 0 : 255), 255});
        }
    auto image = UIImage::imageWithCGImage(CGImage::createWithRGBA(5, 5, rgba.data(), 20))
                     ->stretchableImageWithLeftCapWidth(2, 2);
    EXPECT_EQ(image->leftCapWidth(), 2);
    auto c = CGContext::createImageContext(CGSizeMake(40, 30), false, 1);
    UIGraphicsPushContext(c);
    image->drawInRect(CGRectMake(0, 0, 40, 30));
    UIGraphicsPopContext();
    EXPECT_EQ(c->pixelAt(0, 15), kRed);   // the border stays one pixel
    EXPECT_EQ(c->pixelAt(39, 15), kRed);
    EXPECT_EQ(c->pixelAt(20, 29), kRed);
    EXPECT_EQ(c->pixelAt(1, 15), kBlue);
    EXPECT_EQ(c->pixelAt(20, 15), kBlue);
    EXPECT_EQ(c->pixelAt(38, 28), kBlue);
}

TEST(UIImage, BundleLookupPrefersDoubleDensityAndStaysInTheBundle) {
    setenv("ZENDREL_BUNDLE_DIR", "tests/data", 1);
    EXPECT_EQ(UIImage::bundleDirectory(), "tests/data");
    UIGraphicsSetMainScreenScale(2);
    auto dot = UIImage::imageNamed("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->scale(), 2);
    EXPECT_EQ(dot->size(), CGSizeMake(1, 1));
    EXPECT_EQ(dot->CGImage()->pixelAt(0, 0), kGreen);
    EXPECT_EQ(UIImage::imageNamed("dot"), dot);  // kept

    auto nested = UIImage::imageNamed("Lattice.bundle/pixel.png");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->scale(), 1);
    EXPECT_EQ(UIImage::imageNamed("../data/dot.png"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("/etc/passwd"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("absent"), nullptr);
    UIGraphicsSetMainScreenScale(1);
}

// A picture missing from the bundle is looked for once, not again at every
// row that shows it, and is named among the missing.
TEST(UIImage, AMissingPictureIsLookedForOnceAndNamed) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zd-image-named-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    setenv("ZENDREL_BUNDLE_DIR", folder.c_str(), 1);
    // The bundle's folder is fixed at its first use in the process: this
    // case needs to be the first (as CTest runs it, a process of its own).
    if (UIImage::bundleDirectory() != folder.string()) {
        fs::remove_all(folder);
        GTEST_SKIP() << "the bundle's folder was fixed by an earlier case";
    }
    EXPECT_EQ(UIImage::imageNamed("late-avatar"), nullptr);
    fs::copy_file("tests/data/dot.png", folder / "late-avatar.png");
    EXPECT_EQ(UIImage::imageNamed("late-avatar"), nullptr) << "the miss is kept, the disk not read again";
    EXPECT_TRUE(UIImage::imageNamed("dot") == nullptr);
    EXPECT_EQ(UIImage::namesNotFound(), (std::vector<std::string>{"late-avatar", "dot"}));
    fs::remove_all(folder);
}
