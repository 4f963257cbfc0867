// What text laid out a run at a time asks of the platform: the levels of a
// paragraph's bytes, the order of a line's runs by their levels, and runs'
// widths that add up to their line's.
#include "platform/graphics/TextRuns.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zd;

namespace {

// The levels of a paragraph, one per character rather than per byte.
std::vector<int> characterLevels(const std::string& text, bool rightToLeft) {
    const std::vector<std::uint8_t> levels = embeddingLevels(text, rightToLeft);
    EXPECT_EQ(levels.size(), text.size());
    std::vector<int> out;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(levels[i]);
        else EXPECT_EQ(levels[i], levels[i - 1]) << "a character's bytes share its level";
    return out;
}

} // namespace

TEST(TextRuns, LevelsFollowTheDirectionOfEachRun) {
    const struct {
        const char* what;
        std::string text;
        bool rightToLeft;
        std::vector<int> levels;
    } cases[] = {
        {"Latin", "ab 12", false, {0, 0, 0, 0, 0}},
        {"Hebrew in Latin", "a אב b", false, {0, 0, 1, 1, 0, 0}},
        {"Latin and digits in Hebrew", "אב cd 12.", true, {1, 1, 1, 2, 2, 2, 2, 2, 1}},
        {"digits after Hebrew", "אב 12.", true, {1, 1, 1, 2, 2, 1}},
        {"Arabic digits after Arabic", "عد ١٢", true, {1, 1, 1, 2, 2}},
        {"a line end read as a space", "א\nb", true, {1, 1, 2}},
        {"broken UTF-8, a neutral byte", std::string("א\xFF") + "א", true, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(characterLevels(c.text, c.rightToLeft), c.levels);
    }
}

TEST(TextRuns, OnlyTextWithRightToLeftLettersHasAnyRightToLeft) {
    for (const char* text : {"", "plain Latin, 12.5%", "Ελληνικά и кириллица", "中文和日本語", "\xFF\xFE broken"})
        EXPECT_FALSE(hasRightToLeft(text)) << text;
    for (const char* text : {"שלום", "a مرحبا b", "mark \xE2\x80\x8F here", "\xFF א"}) EXPECT_TRUE(hasRightToLeft(text)) << text;
}

TEST(TextRuns, RunsStandInTheOrderOfTheirLevels) {
    const struct {
        std::vector<std::uint8_t> levels;
        std::vector<size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {0, 1, 2}},
        {{1, 1, 1}, {2, 1, 0}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        // A Latin run inside a right-to-left line keeps its own order.
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{1, 2, 3, 3, 2, 1}, {5, 1, 3, 2, 4, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(visualOrder(c.levels), c.order);
}

TEST(TextRuns, RunsAddUpToTheirLine) {
    const Ref<UIFont> font = UIFont::systemFontOfSize(14);
    for (const char* words : {"Every post body is laid out", "שלום לכולם זה פוסט", "مرحبا بالجميع هذه مشاركة"}) {
        SCOPED_TRACE(words);
        const std::string line = words;
        CGFloat sum = 0;
        for (size_t at = 0; at < line.size();) {
            size_t end = line.find(' ', at);
            end = end == std::string::npos ? line.size() : end + 1;
            sum += runWidth(line.substr(at, end - at), font);
            at = end;
        }
        const CGFloat whole = runWidth(line, font);
        EXPECT_NEAR(sum, whole, 0.01);
        // Unrounded, where the measure of a box rounds up.
        EXPECT_EQ(sizeWithFont(line, font).width, std::ceil(whole - 1e-6));
    }
    EXPECT_EQ(runWidth("abc", nullptr), 0);
}
