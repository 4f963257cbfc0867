// Filling the add-on's video template: placeholders by host, precision,
// "%%", and every template that must give no video.
#include "screens/thread/PostVideoTemplate.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// One width of 310 and one height of 200 go through each row, and the whole text is compared. A
// plain %f prints six places, so 310 becomes 310.000000, while %.0f gives 310 and %.2f gives
// 310.00.
TEST(PostVideoTemplateTest, FillsOnlyTheExpectedPlaceholders) {
    const char* host = "videos.example.org";
    struct Case {
        const char* name;
        const char* videoTemplate;
        const char* qualityHost;
        std::optional<std::string> filled;
    };
    // The quality host decides which placeholders a template must have. With the host in the
    // template, %@, width and height are filled as mobile, 310 and 200, and the usual two pairs
    // are refused. With an empty host the %@ form is refused. A precision of two digits may be
    // large, as %.61f prints 61 zeros, but three digits give no video.
    const Case cases[] = {
        {"other host", "<i w=\"%f\" h=\"%d\" sw=\"%f\" sh=\"%i\">", host,
         "<i w=\"310.000000\" h=\"200\" sw=\"310.000000\" sh=\"200\">"},
        {"precision", "%.0f x %d; %.2f x %d", host, "310 x 200; 310.00 x 200"},
        {"percent signs", "100%% %f %d %f %d", host, "100% 310.000000 200 310.000000 200"},
        {"quality host", "http://videos.example.org/e?q=%@&w=%.0f&h=%d", host,
         "http://videos.example.org/e?q=mobile&w=310&h=200"},
        {"quality host, other form", "http://videos.example.org/e %f %d %f %d", host, std::nullopt},
        {"quality word without the setting", "http://videos.example.org/e?q=%@&w=%.0f&h=%d", "", std::nullopt},
        {"a string placeholder", "%s %f %d %f %d", host, std::nullopt},
        {"a write-back placeholder", "%f %d %f %n", host, std::nullopt},
        {"a field width", "%5f %d %f %d", host, std::nullopt},
        {"a long precision", "%.123f %d %f %d", host, std::nullopt},
        {"a precision past 60 places", "%.61f %d %f %d", host, "310." + std::string(61, '0') + " 200 310.000000 200"},
        {"too few", "%f %d", host, std::nullopt},
        {"too many", "%f %d %f %d %d", host, std::nullopt},
        {"out of order", "%d %f %d %f", host, std::nullopt},
        {"a lone percent at the end", "%f %d %f %d %", host, std::nullopt},
        {"nothing to fill", "<b>no video</b>", host, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is between optionals, so a refused template must give no value at all; an
        // empty string would fail.
        EXPECT_EQ(PostVideoTemplate::fill(c.videoTemplate, c.qualityHost, "mobile", 310, 200), c.filled);
    }
}

TEST(PostVideoTemplateTest, ThePageHoldsTheSnippetOnATransparentBody) {
    const std::string page = PostVideoTemplate::page("<iframe src=\"x\"></iframe>");
    // Searching for the body tags together with the snippet shows that it goes in unescaped and
    // that nothing else stands in the body.
    EXPECT_NE(page.find("<body><iframe src=\"x\"></iframe></body>"), std::string::npos);
    EXPECT_NE(page.find("background-color:transparent"), std::string::npos);
    EXPECT_NE(page.find("touchmove"), std::string::npos);
}

} // namespace
} // namespace zd
