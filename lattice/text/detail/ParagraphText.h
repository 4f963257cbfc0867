// A paragraph of styled text as the layout reads it ahead, when some of it
// may be set right to left (private to the layout).
//
// When a paragraph starts, its text is read node by node up to the block
// that ends it (a picture on the line is one U+FFFC; what the layout sets
// apart, a float, is passed over), and read() works out once, for all of
// it, the direction from its first letter that has one, the embedding
// level of every byte and where its lines may break (a hard break inside
// it, U+2028, NEL, VT or FF, is white space to the algorithm, as the
// string drawing has it, and ends its line). As the layout then
// sets each node it takes the node's place in that text, asks
// where the next line break may fall and has the stretches up to it
// measured: each piece of one level by itself as the platform shapes it
// within a line, a piece that touches another node's letters with them
// beside it (an Arabic letter joins across a link's edge), a tab to the
// next tab stop from the line's start. The pieces set on the lines are
// kept, so that the runs ordered at the paragraph's end (BidiParagraph)
// know their widths without measuring again. The buffers serve one
// paragraph after another.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextRuns.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {
class LTStyledNode;
class UIFont;
} // namespace zd

namespace zd::detail {

class ParagraphText {
public:
    // What a picture is among the paragraph's letters: a neutral character
    // that takes the direction of the text around it.
    static constexpr std::string_view kPicture = "\xEF\xBF\xBC";

    // ---- Reading ahead

    // Whether the layout sets a node apart from its paragraph's lines.
    using IsApart = std::function<bool(const LTStyledNode&)>;

    // Whether the paragraph that starts at `node` may set anything right to
    // left: a look at each of its texts, none copied. Most do not.
    static bool mayBeOrdered(const LTStyledNode& node);
    // Reads the paragraph that starts at `node`, forgetting the one before.
    // Whether any of it is set right to left: a paragraph that is not is
    // set as Latin is.
    bool read(const LTStyledNode& node, const IsApart& apart);
    // Where `node`'s text starts in the paragraph. A node the layout meets
    // out of the order it was read in (after a float's text, in markup laid
    // out flat) has the paragraph read on from it.
    size_t take(const LTStyledNode& node, const IsApart& apart);

    std::string_view text() const { return text_; }
    bool rightToLeft() const { return direction_.rightToLeft; }
    std::uint8_t levelAt(size_t at) const { return levels_[at]; }

    // ---- Lines

    // The first place after `from` where a line may break; the text's size
    // when there is none.
    size_t nextBreak(size_t from) { return breaks_.next(from); }
    bool breaksBefore(size_t at) { return breaks_.before(at); }

    // The room a stretch takes within a line, and the room it needs on the
    // line: all but the white space character it ends with, which may pass
    // the line's edge (as Pango fits a line).
    struct Measure {
        CGFloat advance = 0, reach = 0;
    };
    // Measures the stretch from `from` to `to`, which lies in the text of a
    // node from `nodeFrom` to `nodeTo` set in `font`, on a line whose runs
    // so far take `lineX`. Its pieces are the latest; keep() sets them on
    // the line, another measure() replaces them.
    Measure measure(size_t from, size_t to, size_t nodeFrom, size_t nodeTo, const Ref<UIFont>& font, CGFloat lineX);
    void keep() { keptTo_ = pieces_.size(); }
    // The room a tab takes where a line's runs so far take `x`.
    CGFloat tabAdvance(CGFloat x) const;
    // The room the paragraph's text from `from` to the next place a line
    // may break (or must: a hard break) needs on a line, in `font`: what a
    // stretch that goes on into the next nodes needs there besides its own.
    CGFloat reachUntilBreak(size_t from, const Ref<UIFont>& font);

    // ---- What the runs set on the lines took

    // The room kept pieces from `from` to `to` take: a run's, or its part
    // of one level.
    CGFloat width(size_t from, size_t to) const;
    // How far they reach above and below their baseline, as the platform
    // sets them (white space alone, which draws nothing, not counted).
    RunExtent extent(size_t from, size_t to) const;
    // Whether the kept piece that starts (ends) at `at` joins the letter
    // before (after) it.
    bool joinsBefore(size_t at) const;
    bool joinsAfter(size_t at) const;
    // The room the last character of the kept piece that ends at `at`
    // took, when it is white space: what a line that wraps after it gives
    // back.
    CGFloat endingWhite(size_t at) const;

private:
    struct Node {
        const LTStyledNode* node;
        size_t at;
    };
    // Reads the text from `node` on, after what was read, and works it out.
    void readOn(const LTStyledNode& node, const IsApart& apart);
    struct Piece {
        std::uint32_t from = 0, to = 0;
        float advance = 0;
        float white = 0; // of the white space that ends it
        float ascent = 0, descent = 0;
        bool joinsBefore = false, joinsAfter = false;
    };
    // The room of a piece of white space alone, and of one with letters
    // (and on which sides they join the letters beside it).
    CGFloat measureWhite(size_t from, size_t to, size_t nodeTo, const Ref<UIFont>& font) const;
    void measureLetters(Piece& piece, size_t nodeFrom, size_t nodeTo, const Ref<UIFont>& font) const;
    // Where the first hard break at or after `from` starts; the text's
    // size when none does.
    size_t hardBreakFrom(size_t from) const;
    // The piece measured last when it ends at `at` and starts in the node
    // from `nodeFrom`; the word that starts at `at` in the node to `nodeTo`.
    std::string_view pieceBefore(size_t at, size_t nodeFrom) const;
    std::string_view wordAfter(size_t at, size_t nodeTo) const;
    // The one character before `at`, and from `at`, when it is no white space.
    std::string_view letterBefore(size_t at) const;
    std::string_view letterAt(size_t at) const;
    // The kept pieces from the first that ends after `at`.
    std::vector<Piece>::const_iterator keptFrom(size_t at) const;
    // The room of the last character of a piece, when it is white space.
    CGFloat endingWhiteOf(const Piece& piece) const;

    std::string text_;
    std::vector<size_t> hardBreaks_; // where each starts, in order
    std::vector<Node> nodes_;
    size_t nextNode_ = 0;
    ParagraphDirection direction_;
    std::vector<std::uint8_t> levels_;
    LineBreaks breaks_;
    std::vector<Piece> pieces_;
    size_t keptTo_ = 0;
    CGFloat tabStop_ = 0; // eight spaces of the paragraph's first font
};

} // namespace zd::detail
