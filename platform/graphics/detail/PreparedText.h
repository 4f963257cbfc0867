// A string as text layout reads it (private): valid UTF-8, every broken
// byte and every NUL turned into U+FFFD, and for the single-line forms
// every line break into a space. It is read lazily from the front, a chunk
// at a time, so that a box showing two lines of a megabyte checks and
// copies only what those lines need; its end can be read on its own, for
// truncation that keeps the end of the text.
//
// Offsets are into the prepared text; they equal the string's own while it
// is valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zd::detail {

class PreparedText {
public:
    PreparedText(std::string_view original, bool singleLine);

    // The prepared text from `from`, `bytes` long or to the end, ending
    // on a character boundary (and never between "\r" and "\n"). The view
    // lasts until the next read.
    std::string_view read(size_t from, size_t bytes);
    // The prepared text from `from` to the end, all of it read.
    std::string_view rest(size_t from);
    // The string as given, for checks that need not prepare it.
    std::string_view original() const { return original_; }
    // Whether `end` (a prepared offset) is the end of the text.
    bool endsAt(size_t end) const { return allRead() && end >= buffer_.size(); }

    // The end of the text beyond `from`: the last `bytes` or so of the
    // string, prepared, starting on a character. `whole` says whether it
    // is the text from `from` itself, read to the end since the two met.
    struct Ending {
        std::string text;
        bool whole = false;
    };
    Ending ending(size_t from, size_t bytes);

private:
    bool allRead() const { return read_ >= original_.size(); }
    // Prepares the string up to at least `end` of it (an offset into the
    // string), at a character boundary.
    void readTo(size_t end);
    std::string prepare(std::string_view part) const;

    std::string_view original_;
    bool singleLine_;
    std::string buffer_;
    size_t read_ = 0; // bytes of the string prepared into buffer_
};

} // namespace zd::detail
