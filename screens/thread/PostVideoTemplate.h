// PostVideoTemplate: fills the add-on's embed template for an article's
// video with the frame's size, and wraps it in the page the post cell
// shows.
//
// The template comes from the forum, so it is filled by substitution and
// never handed to a printf-style call. It may hold, in this order, "%@"
// (the quality word, only for the video host named by the setting),
// "%f" with an optional precision (the width) and "%d" or "%i" (the
// height); any other host's template takes width, height, width, height.
// "%%" stands for "%". A template with any other "%" sequence, or another
// number of placeholders, gives no video.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class PostVideoTemplate {
public:
    // The build option naming the host whose template takes a quality word;
    // unset (empty) by default.
    static constexpr const char* kQualityHostOption = "ZD_VIDEO_QUALITY_HOST";
    static std::string qualityHost();

    // The filled snippet, or nothing when the template does not fit.
    static std::optional<std::string> fill(std::string_view videoTemplate, std::string_view qualityHost,
                                           std::string_view quality, double width, int height);
    // The page around a filled snippet: transparent body, white text, and
    // no dragging of the page itself.
    static std::string page(std::string_view snippet);
};

} // namespace zd
