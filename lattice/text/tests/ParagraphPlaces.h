// Holding a styled text's paragraph to Pango's own layout of it: each run
// (a text frame or an inline picture) must stand on the line, and between
// the x's, where Pango sets the same bytes when it lays out the whole
// paragraph in the same fonts, width and direction (ParagraphReference).
// Shared by the styled-text tests and the thread screen's, which check a
// post as its cell shows it.
#pragma once

#include "lattice/text/LTStyledFrame.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/tests/support/ParagraphReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zd::test {

// A sentence of each script the right-to-left tables set, and of each
// mixed with Latin and digits, word by word, for the markup to wrap.
struct BidiSentence {
    const char* name;
    std::vector<std::string> words;
};

inline const std::vector<BidiSentence>& bidiSentences() {
    static const std::vector<BidiSentence> sentences = {
        {"Hebrew", {"שלום", "לכולם,", "זה", "פוסט", "קצר", "בעברית", "על", "עבודה", "בעץ", "אלון", "ואגוז", "מהסדנה."}},
        {"Arabic", {"مرحبا", "بالجميع،", "هذه", "مشاركة", "قصيرة", "باللغة", "العربية", "عن", "النجارة", "في", "الورشة."}},
        {"Hebrew with Latin and digits",
         {"ביום", "15", "במאי", "2024", "נפגשנו", "עם", "John", "Smith", "בסדנה", "ושילמנו", "3,500", "שקלים."}},
        {"Arabic with Latin and digits",
         {"في", "يوم", "15", "مايو", "2024", "التقينا", "مع", "John", "Smith", "في", "الورشة", "ودفعنا", "350", "دينارا."}},
    };
    return sentences;
}

// The words from `from` to `to`, a space between each two.
inline std::string joinedWords(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// Pango shapes a line's runs together, the layout word by word: a space
// between two scripts may take either one's font, some half a point apart
// at a post's size, and a word's edge the kerning across a space.
inline constexpr CGFloat kPlaceTolerance = 1;

// The text and picture frames from `first` on and inside them, in the
// order of the frame tree (the text's order).
inline std::vector<const LTStyledFrame*> runsOf(const LTStyledFrame* first) {
    std::vector<const LTStyledFrame*> runs;
    for (const LTStyledFrame* frame = first; frame; frame = frame->nextFrame().get()) {
        if (dynamic_cast<const LTStyledTextFrame*>(frame) || dynamic_cast<const LTStyledImageFrame*>(frame))
            runs.push_back(frame);
        std::vector<const LTStyledFrame*> inner = runsOf(frame->firstChildFrame().get());
        runs.insert(runs.end(), inner.begin(), inner.end());
    }
    return runs;
}

// The paragraph the runs hold, a picture as U+FFFC, white space as the
// layout reads it: a line end in a text is a space, a tab a tab.
inline std::string paragraphOf(const std::vector<const LTStyledFrame*>& runs) {
    std::string text;
    for (const LTStyledFrame* run : runs)
        if (auto* words = dynamic_cast<const LTStyledTextFrame*>(run)) text += words->text();
        else text += "\xEF\xBF\xBC";
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Pango's own layout of the paragraph the runs hold, in a box `width` wide
// (`font` the paragraph's own, each run's font and each picture's size
// set on its bytes), and where each run's bytes start in it.
struct ParagraphOfRuns {
    std::unique_ptr<ParagraphReference> reference;
    std::vector<size_t> starts;
};

inline ParagraphOfRuns referenceOf(const std::vector<const LTStyledFrame*>& runs, CGFloat width,
                                   const Ref<UIFont>& font) {
    const std::string paragraph = paragraphOf(runs);
    ParagraphOfRuns out{std::make_unique<ParagraphReference>(paragraph, font, width, startsRightToLeft(paragraph)), {}};
    size_t at = 0;
    for (const LTStyledFrame* run : runs) {
        out.starts.push_back(at);
        if (auto* words = dynamic_cast<const LTStyledTextFrame*>(run)) {
            if (words->font() && words->font() != font) out.reference->setFont(at, at + words->text().size(), words->font());
            at += words->text().size();
        } else {
            out.reference->setPicture(at, run->bounds().size);
            at += 3;
        }
    }
    return out;
}

// Checks that the paragraph's runs, laid out in a box `width` wide whose
// left edge is at `left` in the frames' coordinates, stand where Pango
// sets their bytes; `font` is the paragraph's own. White space that takes
// no room (at a line's end) is not drawn and not checked.
inline void expectRunsWherePangoSetsThem(const std::vector<const LTStyledFrame*>& runs, CGFloat left, CGFloat width,
                                         const Ref<UIFont>& font) {
    const ParagraphOfRuns whole = referenceOf(runs, width, font);
    ParagraphReference& reference = *whole.reference;
    const std::vector<size_t>& starts = whole.starts;

    // Lines from the top: a run whose middle is below the line's by half a
    // line or more starts the next.
    std::vector<CGFloat> middles;
    for (const LTStyledFrame* run : runs) middles.push_back(run->y() + run->height() / 2);
    std::vector<CGFloat> sorted = middles;
    std::sort(sorted.begin(), sorted.end());
    std::vector<CGFloat> lineMiddles;
    for (CGFloat middle : sorted)
        if (lineMiddles.empty() || middle > lineMiddles.back() + font->lineHeight() / 2) lineMiddles.push_back(middle);
    EXPECT_EQ(int(lineMiddles.size()), reference.lineCount()) << "lines";

    for (size_t i = 0; i < runs.size(); ++i) {
        const LTStyledFrame* run = runs[i];
        auto* words = dynamic_cast<const LTStyledTextFrame*>(run);
        const std::string text = words ? words->text() : "(picture)";
        if (words && (run->width() == 0 || text.find_first_not_of(" \t\n\r") == std::string::npos)) continue;
        SCOPED_TRACE("run '" + text + "'");
        const int line = int(std::upper_bound(lineMiddles.begin(), lineMiddles.end(), middles[i] + font->lineHeight() / 2 - 0.01) -
                             lineMiddles.begin()) - 1;
        const std::vector<ParagraphReference::Place> places =
            reference.placesOf(starts[i], starts[i] + (words ? text.size() : 3));
        ASSERT_EQ(places.size(), 1u) << "a run stands in one piece";
        EXPECT_EQ(places[0].line, line);
        EXPECT_NEAR(run->x() - left, places[0].left, kPlaceTolerance);
        EXPECT_NEAR(run->x() + run->width() - left, places[0].right, kPlaceTolerance);
    }
}

} // namespace zd::test
