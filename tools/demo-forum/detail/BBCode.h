// Post sources in the forum's bracket code, turned into the markup the
// client's styled-text parser reads.
//
// Members write "[b]", "[i]", "[url=...]", "[img]", "[quote=name]",
// "[color=#rrggbb]" and "[spoiler]"; the add-on sends the source as
// "quotable" and the markup as "text". Text is escaped, links and images
// must be http or https, and quotes nest as "quoted0" to "quoted2" boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd::demo {

struct RenderedText {
    std::string markup;
    std::vector<std::string> images; // addresses of [img] tags, in order
};

// StyledText is what the thread and message views parse; Html is for the
// single-post view's web page (line breaks as "<br/>", colours as styles).
enum class Flavour { StyledText, Html };

RenderedText renderBBCode(std::string_view source, Flavour flavour = Flavour::StyledText);

// The source without tags and quoted text, on one line, cut to at most
// maxCharacters code points (with "..." when cut), for list previews.
std::string previewText(std::string_view source, size_t maxCharacters);

// Text made safe to stand in HTML, also inside an attribute's quotes.
std::string escapedHTML(std::string_view text);

// Replaces every "{origin}" with origin, so stored sources can name the
// server's own images whatever port it runs on.
std::string expandOrigin(std::string_view source, std::string_view origin);

} // namespace zd::demo
