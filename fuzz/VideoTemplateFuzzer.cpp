// Any bytes as a forum's video template (after a width, a height and a
// switch for the quality word). A template that is filled must read as the
// C library reads the same format with the same values: the template
// stands for that format, so any difference is a wrong embed.
#include "screens/thread/PostVideoTemplate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < sizeof(double) + sizeof(int) + 1) return 0;
    double width;
    int height;
    std::memcpy(&width, data, sizeof width);
    std::memcpy(&height, data + sizeof width, sizeof height);
    const bool withHost = data[sizeof width + sizeof height] & 1;
    const size_t skip = sizeof width + sizeof height + 1;
    const std::string_view videoTemplate(reinterpret_cast<const char*>(data + skip), size - skip);
    const std::string_view host = withHost ? "video.example" : "";
    const std::optional<std::string> filled = zd::PostVideoTemplate::fill(videoTemplate, host, "hd", width, height);
    // The C library's format ends at a NUL, the template does not.
    if (!filled || videoTemplate.find('\0') != std::string_view::npos) return 0;

    // The same format for the C library, "%@" as the "%s" it stands for.
    // Only conversions of a number or a text were taken, so it is safe to
    // hand over; anything else taken is already a fault.
    std::string format;
    bool quality = false;
    for (size_t i = 0; i < videoTemplate.size(); ++i) {
        format += videoTemplate[i];
        if (videoTemplate[i] != '%') continue;
        if (++i >= videoTemplate.size()) std::abort();
        const char next = videoTemplate[i];
        if (next == '@') {
            format += 's';
            quality = true;
            continue;
        }
        if (std::strchr("%.0123456789fdi", next) == nullptr) std::abort();
        format += next;
    }
    std::vector<char> out(filled->size() + 2);
    int written = quality ? std::snprintf(out.data(), out.size(), format.c_str(), "hd", width, height)
                          : std::snprintf(out.data(), out.size(), format.c_str(), width, height, width, height);
    if (written < 0 || std::string_view(out.data(), size_t(written)) != *filled) std::abort();
    return 0;
}
