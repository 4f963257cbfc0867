// What the bidirectional algorithm carries from one place of a paragraph
// to the text after it (private).
//
// Unicode's algorithm resolves a character's level within its whole
// paragraph, and Pango lays out whole paragraphs. A window of a long
// paragraph (LineWindows, the text view's windows) is laid out alone, so
// what decided its text's levels before it must be handed to it. That is
// little: the embeddings, overrides and isolates open at the place (the
// directional status stack, each first-strong isolate as it resolved, and
// how many controls went past the deepest level); for the text inside as
// many isolates as are open there, and for that inside deeper ones closed
// before it (FriBidi runs the rules over all text inside as many isolates
// as one sequence, from one isolate's end into the next one's start), the
// last strong type (W2, W7), the side a neutral after it takes (N1) and
// the level of its last character; whether anything before made Pango
// resolve the paragraph at all (it sets a text of one direction at its
// paragraph's level, embeddings or not); and the script of the last letter
// (Pango sets digits and punctuation in the script of the letters before
// them). read() takes it forward over text, a window at a time, never from
// the paragraph's start again; equal states lay the text after them out
// alike, so a window laid out after one state may be kept for another
// equal to it.
//
// prefix() writes the state as characters to lay out before the text that
// follows the place: the open controls, the marks of each sequence (LRM,
// RLM, ALM, which W2 reads as Arabic, so a European number after it is set
// as one after an Arabic letter is, and an Arabic-Indic digit where a
// neutral sees R but W7 an L), the sequences of closed isolates in
// isolates of their own, the last letter, then U+2028. Pango ends a line
// at U+2028 and the algorithm reads it as white space, so the prefix
// stands on a line of its own: the window's first line is the layout's
// second and starts at prefix(window).size(), and no line the window gives
// holds a place of the prefix. The prefix is empty where the window needs
// none, as at a paragraph's start.
//
// What follows a window matters too: neutrals at its end take their
// direction from the next strong type after them (N1), perhaps beyond the
// window (where it and the one before them agree against their run's
// direction), an isolate open at its end may close after it, and an FSI in
// it may find its direction there. suffix() writes that, from at most
// kSuffixReach bytes of what follows, after a blank Pango lets hang past
// the width, so that it moves none of the window's line breaks; it is
// empty where the window's end needs nothing. A window's own last line is
// not one of those it gives (but for a paragraph's last window, which
// needs no suffix), so only a neutral run longer than a line reaches the
// suffix at all.
//
// What the state cannot carry: the character just beside a place (W1, W4,
// W5: a window cut inside "3,500" or "$5" between characters sets the
// separator as though no number stood before it); paired brackets (N0)
// opened before a window and closed in it, which the window sets as lone
// brackets; what lies further after a window than kSuffixReach (a run of
// punctuation) or, for an FSI, than kFirstStrongReach past the text read
// with it; the text of an isolate after a window into which FriBidi runs
// the end of one before it; and, before a paragraph's first character that
// makes Pango resolve it, whether one comes later.
//
//     BidiState state(PANGO_DIRECTION_RTL);               // a paragraph's start
//     state.read(window.substr(0, nextStart), following); // the next window's start
//     std::string laidOut = state.prefix(next) + std::string(next) + atItsEnd.suffix(next, after);
#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::detail {

class FirstStrongScan;

class BidiState {
public:
    // The paragraph's text after what read() reads, from `offset` bytes past
    // its end: any part of it, empty at the paragraph's end. Asked only when
    // the text holds a first-strong isolate (FSI) whose direction is not
    // found in it.
    using Following = std::function<std::string_view(size_t offset)>;

    // The most of the text after a window that suffix() reads.
    static constexpr size_t kSuffixReach = 1024;
    // How far past what read() reads it looks for an FSI's direction.
    static constexpr size_t kFirstStrongReach = 4096;

    // A paragraph's start, in `direction` (RTL, or else LTR).
    BidiState() = default;
    explicit BidiState(PangoDirection direction);

    // Reads `text` (UTF-8, whole characters), which follows what was read
    // before in the paragraph.
    void read(std::string_view text, const Following& following = {});

    // The characters to lay out before `window`, the text that follows the
    // place, on a line of their own (ending with U+2028); empty where the
    // window needs none, as at a paragraph's start.
    std::string prefix(std::string_view window) const;

    // The characters to lay out after `window`, which ends at the place,
    // given what follows it in its paragraph (`following`: kSuffixReach
    // bytes of it, or all that is left); empty where nothing after the
    // window changes it.
    std::string suffix(std::string_view window, std::string_view following) const;
    // Whether suffix() may write anything for a window ending at the place,
    // whatever follows: what follows need not be read where it may not.
    bool mayNeedSuffix() const;

    // Whether text after the two lays out alike.
    bool operator==(const BidiState& other) const;

    // What it holds beyond its own size, for accounting.
    size_t heapBytes() const {
        return stack_.capacity() * sizeof(Entry) + chains_.capacity() * sizeof(Chain) +
               awaitingRight_.capacity() * sizeof(int);
    }

private:
    // What a level run's neutrals and numbers look back to: the last
    // strong type (L, R or AL, for W2 and W7) and the side (L or R) a
    // neutral after it takes (N1), the sos of its run where none is.
    enum class Type : std::uint8_t { L, R, AL };
    struct Sequence {
        Type strong = Type::L;
        Type seen = Type::L; // L or R
        bool operator==(const Sequence&) const = default;
    };
    // The characters inside as many isolates, in order: FriBidi runs the
    // rules over them as one sequence, across one isolate's PDI into the
    // next one's text (so "LRI א PDI x LRI 1 PDI" sets its 1 after א).
    struct Chain {
        bool begun = false;
        bool endsNeutral = false;   // its last character is a neutral
        std::uint8_t lastLevel = 0; // of its last character
        Sequence sequence;
        bool operator==(const Chain&) const = default;
    };
    enum class Control : std::uint8_t { LRE, RLE, LRO, RLO, LRI, RLI };
    struct Entry {
        std::uint8_t level = 0;
        Control control = Control::LRE;
        bool operator==(const Entry&) const = default;
        bool isolate() const { return control == Control::LRI || control == Control::RLI; }
    };
    // What reading one character did, for suffix().
    struct Step {
        bool removed = false; // an embedding control or BN: no part of any run
        bool newRun = false;  // it began a level run of its chain
        std::uint8_t level = 0, before = 0; // its level, and its chain's before it
        bool typed = false;   // it is a strong type or a number: `seen` is set
        bool letter = false;  // a strong letter, not overridden
        bool overridden = false; // its type is its embedding's override
        Type seen = Type::L;
    };

    static Sequence startOf(int level);
    std::uint8_t topLevel() const { return stack_.empty() ? paragraphLevel_ : stack_.back().level; }
    Chain& chain(std::uint32_t depth);
    Step step(char32_t c, FirstStrongScan* scan, size_t after);
    void place(Step& step, std::uint8_t level, std::uint32_t type);
    static void write(std::string& out, Sequence sequence);
    // Whether the window must be made to be resolved as its paragraph is.
    bool needsResolving(std::string_view window) const;

    std::vector<Entry> stack_;  // above the paragraph's level
    std::vector<Chain> chains_; // by the number of isolates open around them
    std::uint32_t overflowIsolates_ = 0, overflowEmbeddings_ = 0, validIsolates_ = 0;
    // Isolate initiators less PDIs, matched or not, as FriBidi counts them
    // looking for an FSI's first strong letter; and those counts at which
    // an FSI read waits for its letter, an R, still to come.
    int isolateCount_ = 0;
    std::vector<int> awaitingRight_;
    std::uint8_t paragraphLevel_ = 0;
    bool stopped_ = false; // past a paragraph separator inside the paragraph
    // Whether the paragraph so far holds a character that makes Pango
    // resolve it at all: it sets a text with no right-to-left letter, no
    // Arabic number and no isolate wholly at the left-to-right paragraph's
    // level (and one of right-to-left letters alone, with no number or
    // isolate, at the right-to-left one's), embeddings or not.
    bool resolved_ = false;
    // The last letter of a script (not Common or Inherited): Pango sets
    // digits, spaces and punctuation in the script of the letters before
    // them, and where none is, of those after them.
    char32_t scriptLetter_ = 0;
};

} // namespace zd::detail
