// What text laid out a run at a time asks of the platform: the widths of
// its runs as the platform sets them, the bidirectional algorithm, and
// where its lines may break.
//
// A paragraph set in pieces (runs of one font, pictures between them) is
// read as the platform reads a whole one: readParagraph() gives its
// direction and the level of every byte once, the caller cuts its runs
// where the level changes and sets each line's runs in the order
// visualOrder() answers for their levels, a right-to-left paragraph from
// the right edge; LineBreaks says where a line of it may end. A run of an
// odd level is itself drawn right to left. A run whose letters touch
// another run's (a link's edge inside an Arabic word) is measured with
// them beside it, as the platform shapes an item of a paragraph, and drawn
// with a zero-width joiner on the side where they join. Pango's own bidi
// (FriBidi), shaping and line breaking do the work; no Pango type reaches
// this header.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class UIFont;

// The width of a run on one line as the platform sets it within a line,
// in fractions of a point: the runs of a line add up to the line's width,
// where sizeWithFont() rounds each up to whole points. Line breaks count
// as spaces.
CGFloat runWidth(std::string_view text, const Ref<UIFont>& font);

// How far a run set on one line reaches above and below its baseline as
// the platform sets it: its fonts' ascent and descent, a fallback font's
// included (Hebrew and Arabic letters come from a face that reaches
// further up than the interface font's Latin and digits). A whole line
// reaches as far as the furthest of its runs, and stands on the baseline
// that centres that in its line height (runBaseline); a run drawn alone
// stands on the one its own reach gives, so the runs of one line set a
// run at a time are drawn each moved by the difference, onto one baseline.
struct RunExtent {
    CGFloat ascent = 0, descent = 0;
    // The reach of both together, as of two runs on one line.
    RunExtent& operator|=(RunExtent other);
};
RunExtent runExtent(std::string_view text, const Ref<UIFont>& font);
// Where the baseline of a line reaching `extent` lies below the top of a
// line height of `font`.
CGFloat runBaseline(RunExtent extent, const Ref<UIFont>& font);

// A run shaped between the characters on either side of it in its
// paragraph (`before` and `after`, one character each or empty), as the
// platform shapes one item of a paragraph among others set in other
// fonts: its width, and on which sides its letters took another form for
// the character there (an Arabic letter joined to the next one), so that
// drawn alone with a zero-width joiner on those sides it shows the letters
// it shows in the paragraph.
struct RunShape {
    CGFloat width = 0;
    bool joinsBefore = false, joinsAfter = false;
};
RunShape shapeRunBetween(std::string_view before, std::string_view text, std::string_view after,
                         const Ref<UIFont>& font);

// Whether white space at a change of level between the character
// `before` it and the letters `after` it (of its level) is set in the font
// those letters take, as Pango sets it in one item with them when they
// are of the script the character before it is in; otherwise it starts an
// item of its own, set in the font's own face.
bool whiteSpaceGoesWith(std::string_view before, std::string_view after);

// Whether no character of the text has a script of its own (white space,
// punctuation, digits, symbols): Pango sets such text in the script, and
// so the font, of the letters before it.
bool hasNoScriptOfItsOwn(std::string_view text);

// The zero-width joiner a run joined to its neighbour is drawn with.
inline constexpr std::string_view kZeroWidthJoiner = "\xE2\x80\x8D";

// Whether the text has a byte that may set something right to left: a
// letter of a right-to-left script, or a mark, embedding or isolate that
// asks for it. One look at its bytes; Latin text answers false.
bool mayHaveRightToLeft(std::string_view text);

// A paragraph as the algorithm reads it: its direction, found from its
// first letter that has one as Pango finds a paragraph's, and whether any
// of it is set right to left.
struct ParagraphDirection {
    bool rightToLeft = false;
    bool setsRightToLeft = false;
};

// Reads a paragraph for the algorithm, once: the text is made valid
// UTF-8 of the same length in place (a broken byte becomes a neutral '?',
// a hard break (HardBreak.h) as many spaces as its bytes, white space as
// a line separator is to the algorithm; a tab stays, which the algorithm
// sets at the paragraph's level as Pango does), and `levels` receives the embedding
// level of each byte (rules up to L1 over the whole paragraph): 0 for
// left to right, 1 for right to left at the base of a right-to-left
// paragraph, higher for runs of the other direction inside; a character's
// bytes share its level. `levels` is the caller's, reused from paragraph
// to paragraph. A paragraph with no byte that may set anything right to
// left is answered from one look at its bytes.
ParagraphDirection readParagraph(std::string& paragraph, std::vector<std::uint8_t>& levels);

// The runs of one line, given in logical order by their levels, in the
// order they stand from left to right (rule L2): `order` receives the
// index of each run in the logical order, leftmost first.
void visualOrder(std::span<const std::uint8_t> levels, std::vector<size_t>& order);

// Where a line of a paragraph may break, as Pango's line breaking allows:
// a line never starts with " . Hello" nor ends with "[". Most places are
// settled by the line-break classes of the characters around a space (a
// letter or a digit on each side, opening and closing punctuation at a
// word's ends); any other is asked of Pango over the words around it, so
// a long paragraph is never analysed whole.
class LineBreaks {
public:
    // The paragraph as readParagraph() left it; it must outlive the answers.
    void reset(std::string_view paragraph);
    // The first place after `from` where a line may break (before the byte
    // there); the paragraph's size when there is none.
    size_t next(size_t from);
    // Whether a line may break before the byte at `at`.
    bool before(size_t at);

private:
    // What a character is to the places settled without Pango: a space or
    // tab, a letter or digit, a mark on the letter before it, punctuation
    // that opens or closes, anything else.
    enum class Kind : unsigned char { White, Plain, Mark, Open, Close, Other };
    Kind kindAt(size_t at, size_t* length = nullptr) const;
    // The kind of the character before `at`, a mark's the letter's it is on.
    Kind kindBefore(size_t at) const;
    // Pango's answer for `at`, from the words around it.
    bool askPango(size_t at);

    std::string_view text_;
    // The stretch Pango analysed last, where a line may break in it, and
    // how far its answers hold: up to its last word, whose end it could
    // not see past.
    size_t windowFrom_ = 0, windowTo_ = 0, trustedTo_ = 0;
    std::vector<bool> windowBreaks_;
};

} // namespace zd
