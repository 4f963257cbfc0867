// Words whose marks reach above their letters or below them, out of the
// line height they stand in, each beside the same words without the marks,
// for tests that check a line is drawn whole: Thai tone marks, the hamza
// and the dots of Arabic, Vietnamese marks stacked on capitals, the accents
// and umlauts of Latin capitals, Hebrew points. Each is short enough for
// one line of a phone's label. Besides, marks stacked as no script stacks
// them, for tests that check they are cut at the ink reach.
#pragma once

#include "platform/graphics/CGContext.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zd::test {

struct MarkedWords {
    const char* script;
    std::string marked, bare;
};

inline const std::vector<MarkedWords>& markedWords() {
    static const std::vector<MarkedWords> all = {
        {"Thai", "ที่นี่มีเครื่องมือ ที่ดีที่สุด", "ทีนีมีเครืองมือ ทีดีทีสุด"},
        {"Arabic", "أهلا في بيتي إلى", "اهلا فى بيتى الى"},
        {"Vietnamese", "Ẫn Tiếng Việt Ở Đây", "An Tieng Viet O Đay"},
        {"Latin capitals", "ÄÖÜ Ånd og Ärger Émile", "AOU And og Arger Emile"},
        {"Hebrew with points", "שָׁלוֹם עוֹלָם בְּרֵאשִׁית", "שלום עולם בראשית"},
    };
    return all;
}

// Letters under more marks than any script stacks, as only a hostile text
// sends them (a title of "x" and 200 U+0316): each line of them paints no
// further than the ink reach out of its line height.
struct StackedMarks {
    const char* name;
    std::string line;
};

inline const std::vector<StackedMarks>& stackedMarks() {
    auto stacked = [](const char* letter, const char* mark, int marks) {
        std::string text = letter;
        for (int i = 0; i < marks; ++i) text += mark;
        return text;
    };
    static const std::vector<StackedMarks> all = {
        {"x and 200 U+0316 below it", stacked("x", "\xCC\x96", 200)},
        {"a capital under 30 acute accents", "Forum " + stacked("A", "\xCC\x81", 30) + " reply"},
        {"letters with marks above and below", stacked("Z", "\xCD\x91\xCC\x96", 15) + " " + stacked("o", "\xCC\x81\xCC\xA3", 15)},
    };
    return all;
}

// `lines` lines, each its own paragraph: the marked words on line
// `markedLine` (on all of them when it is -1), the bare ones on the others.
inline std::string linesOf(const MarkedWords& words, int lines, int markedLine = -1) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += (i ? "\n" : "") + (markedLine < 0 || i == markedLine ? words.marked : words.bare);
    return text;
}

// All the ink of a drawing: its pixels' alpha added up.
inline size_t inkOf(const CGContext& drawing) {
    size_t ink = 0;
    for (size_t y = 0; y < drawing.pixelHeight(); ++y)
        for (size_t x = 0; x < drawing.pixelWidth(); ++x) ink += drawing.pixelAt(x, y).a;
    return ink;
}

// Whether two drawings of one size are the same, pixel for pixel.
inline bool samePixels(const CGContext& a, const CGContext& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (size_t y = 0; y < a.pixelHeight(); ++y)
        for (size_t x = 0; x < a.pixelWidth(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) return false;
    return true;
}

} // namespace zd::test
