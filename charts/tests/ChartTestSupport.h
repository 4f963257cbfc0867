// Helpers the chart layer tests share: counting a notification, a fixed
// text measure, and keeping a drawn image for a person to look at.
#pragma once

#include "charts/CHTextLayer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace zd::test {

// Counts the notifications of one name (from one sender when given) while it lives.
class NotificationCounter {
public:
    explicit NotificationCounter(std::string name, const Ref<Object>& sender = nullptr)
        : token_(NotificationCenter::defaultCenter().observe(std::move(name), [this](const Notification&) { ++count; }, sender)) {}
    int count = 0;

private:
    ObservationToken token_;
};

// Every text measures 40.2 × 14.6 while it lives, whatever the font.
class FixedMeasure {
public:
    explicit FixedMeasure(CGSize size = {40.2, 14.6}) {
        CHTextLayer::setMeasurer([size](std::string_view, const CHTextStyle&) { return size; });
    }
    ~FixedMeasure() { CHTextLayer::setMeasurer({}); }
};

inline void writeFile(const std::filesystem::path& path, const Data& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Keeps what a test drew as a PNG beside the test's other output.
inline void keepPNG(const Ref<UIImage>& image, const std::string& name) {
    if (!image) return;
    if (auto png = UIImagePNGRepresentation(image)) writeFile(picturePath(name + ".png"), *png);
}

} // namespace zd::test
