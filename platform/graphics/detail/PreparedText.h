// A string as text layout reads it (private): valid UTF-8, every broken
// byte and every NUL turned into U+FFFD, no more than kMaxMarksInARow
// combining marks in a row on one letter, every hard break inside a
// paragraph that Pango would run past (VT, FF, NEL) a U+2028, and for the
// single-line forms every hard break (HardBreak.h) one space, a "\r\n"
// one too. It is read lazily from the front, a chunk at a time, so that a
// box showing two lines of a megabyte checks and copies only what those
// lines need; its end can be read on its own, for truncation that keeps
// the end of the text, and its first letter of a direction found without
// preparing what lies before it.
//
// Offsets are into the prepared text; they equal the string's own while
// nothing had to change (see changed()).
#pragma once

#include "platform/foundation/detail/ReadCount.h"
#include "platform/graphics/HardBreak.h"

#include <pango/pango.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zd::detail {

// The first letter of a text that has a direction, as Pango finds a
// paragraph's (LTR or RTL), and where it starts; NEUTRAL and npos when
// none has. The text is read as given, eight bytes at a time where they
// are ASCII without letters: a broken byte or a NUL has no direction.
struct FirstStrongLetter {
    PangoDirection direction = PANGO_DIRECTION_NEUTRAL;
    size_t at = std::string_view::npos;
};
FirstStrongLetter firstStrongLetter(std::string_view text);

class PreparedText {
public:
    // As Unicode's stream-safe form bounds them: a letter under tens of
    // thousands of marks would cost the shaper seconds, and no script needs
    // more than a few.
    static constexpr size_t kMaxMarksInARow = 30;

    PreparedText(std::string_view original, bool singleLine);
    // A text prepared before (by a PreparedText that changed nothing, or
    // kept from one): read as it is.
    static PreparedText alreadyPrepared(std::string_view prepared);

    // The prepared text from `from`, `bytes` long or to the end, ending
    // on a character boundary (and never between "\r" and "\n"); at least
    // one character unless `bytes` is 0. The view lasts until the next read.
    std::string_view read(size_t from, size_t bytes);
    // The prepared text from `from` to the end, all of it read.
    std::string_view rest(size_t from);
    // The string as given, for checks that need not prepare it.
    std::string_view original() const { return original_; }
    // Whether `end` (a prepared offset) is the end of the text.
    bool endsAt(size_t end) const { return allRead() && end >= size(); }
    // Whether preparing has changed any of what was read so far.
    bool changed() const { return changed_; }
    // How much of the string has been prepared so far.
    size_t bytesPrepared() const { return read_; }

    // The break that ends a paragraph (HardBreak.h) at or after `from`,
    // looked for no further than `limit` bytes on: where it starts and
    // where the next paragraph starts after it (npos: none within the
    // limit).
    using Break = BreakPlace;
    Break nextBreak(size_t from, size_t limit = std::string::npos);

    // The direction of the first letter that has one from `from` on (LTR
    // or RTL), as Pango finds a paragraph's, or NEUTRAL when none has; with
    // `withinParagraph`, looked for no further than the paragraph's break.
    // What is not prepared yet is read as it is given, and not prepared:
    // preparing makes no letter of a direction and takes none away, and a
    // text of a megabyte with no such letter (digits, NUL) is read once,
    // quickly, rather than prepared to find that out.
    PangoDirection firstStrongDirection(size_t from, bool withinParagraph);

    // The end of the text beyond `from`: the last `bytes` or so of the
    // string, prepared, starting on a character. `whole` says whether it
    // is all of the text from `from` (read to the end where the two would
    // meet).
    struct Ending {
        std::string text;
        bool whole = false;
    };
    Ending ending(size_t from, size_t bytes);

private:
    // While nothing has changed, the prepared text is the string's own
    // front, read in place: only a text that needs a change is copied.
    size_t size() const { return adopted_ ? original_.size() : changed_ ? buffer_.size() : read_; }
    std::string_view prepared() const {
        return adopted_ ? original_ : changed_ ? std::string_view(buffer_) : original_.substr(0, read_);
    }
    bool allRead() const { return read_ >= original_.size(); }
    // Prepares the string up to at least `end` of it (an offset into the
    // string), at a character boundary.
    void readTo(size_t end);
    // `part` prepared onto `out`; `marks` counts the marks in a row so far
    // and `afterReturn` says whether `out` ends with a "\r" made a space.
    void prepare(std::string_view part, std::string& out, size_t& marks, bool& afterReturn) const;

    std::string_view original_;
    bool singleLine_;
    bool adopted_ = false;
    bool changed_ = false;
    std::string buffer_;  // the prepared text, once it differs from the string
    std::string scratch_; // a part being prepared
    size_t read_ = 0;     // bytes of the string prepared
    size_t marks_ = 0; // marks in a row at the end of what is prepared
    bool afterReturn_ = false; // one line: it ends with a "\r" made a space
    size_t neutralFrom_ = std::string::npos; // no letter of a direction from here on
};

// The bytes firstStrongDirection reads looking for a letter of a
// direction: a test holds that reading to about once over a text.
using DirectionReadCount = ReadCount<struct DirectionReads>;

} // namespace zd::detail
