// What the editor target's bytes say a person does: a draft for the
// composer's text view, a text for a one-line field, the editors' sizes,
// and the edits, keys, taps and width changes that follow.
//
// Most inputs are what people write on a forum: words of every script the
// fonts cover (Thai and Lao without spaces, Devanagari, Vietnamese with its
// marks composed or apart, pointed Hebrew, Arabic with harakat, Chinese,
// emoji with skin tones, families and flags), with the digits, punctuation,
// emoticons and addresses of forum posts, in drafts of several paragraphs
// of either direction (a reply quoting an English post and going on in
// Hebrew), and fields holding a subject, a search or a line pasted past
// 4 KB. The bytes choose words from per-script lists, the paragraphs'
// scripts and lengths, the breaks between them and the edits, so a mutation
// of a byte swaps a word, a paragraph's script or an edit.
//
// An input whose first byte is 0xE0 to 0xFE is made of pieces no person
// types as they are (controls, bidi controls, marks alone, broken bytes,
// runs of hundreds of bytes), so that the mutations still reach whatever a
// paste may bring; one whose first byte is 0xFF gives its texts and steps
// as written (`written` below), which is how a found fault's seed is kept
// as a person would do it.
#pragma once

#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zd::fuzz {

enum class Action { Type, Paste, Backspace, Select, Left, Right, Up, Down, Home, End, Tap, Width };

struct Step {
    Action action = Action::Type;
    std::string text;     // typed or pasted
    unsigned count = 1;   // presses
    // A selection's start and length in characters, a tap's point in the
    // editor's bounds: out of 256 of the text or the bounds, or exact in a
    // written input.
    unsigned a = 0, b = 0;
    bool exact = false;
    // A new width, of the text view and of the field.
    CGFloat viewWidth = 0, fieldWidth = 0;
};

// Where the draft came from, which says what a fault it shows means.
enum class Kind {
    Ordinary, // words people write
    Hostile,  // pieces no person types as they are
    Written,  // given as written (a kept seed)
};

struct Script {
    Kind kind = Kind::Ordinary;
    CGFloat viewWidth = 320, viewHeight = 200, fontSize = 17, fieldWidth = 320;
    std::string text;      // the composer's draft
    std::string fieldText; // the field's
    std::vector<Step> steps;
};

Script readScript(const std::uint8_t* data, size_t size);

// The script as a written input (0xFF, then its parts each ended by a NUL:
// "<view width> <view height> <font size> <field width>", the draft, the
// field's text, then a step a part: "type <text>", "paste <text>",
// "backspace <n>", "select <location> <length>", "left <n>", "right <n>",
// "up <n>", "down <n>", "home <n>", "end <n>", "tap <x> <y>", "width <view>
// <field>", in points),
// which reads back as the same script.
std::string written(const Script& script);

// The script as a person would read what was done, for a failing input.
std::string described(const Script& script);

// A text as a person reads it: valid UTF-8 as it is, and controls,
// invisible format characters (joiners, marks and controls of direction)
// and broken bytes as escapes; the first `most` bytes of a longer one.
std::string shownText(std::string_view text, size_t most = 400);
// A few characters each side of `byte`, with a bar there.
std::string shownAround(std::string_view text, size_t byte);

} // namespace zd::fuzz
