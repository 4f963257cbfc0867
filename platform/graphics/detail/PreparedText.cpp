#include "platform/graphics/detail/PreparedText.h"

#include <pango/pango.h> // brings the UTF-8 checks its text layout uses

#include <algorithm>

namespace zd::detail {

namespace {

// Read at least this much of the string at a time.
constexpr size_t kChunkBytes = 4096;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A place at or just before `at` where the string may be prepared apart
// from what comes before it: the start of a character. A byte that is not
// a continuation byte always starts one (or is broken on its own); a
// continuation byte with three more before it belongs to no character.
size_t characterStart(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    for (size_t back = 0; back <= 3 && back <= at; ++back)
        if (!isContinuation(text[at - back])) return at - back;
    return at;
}

} // namespace

PreparedText::PreparedText(std::string_view original, bool singleLine)
    : original_(original), singleLine_(singleLine) {}

std::string PreparedText::prepare(std::string_view part) const {
    std::string out;
    if (g_utf8_validate(part.data(), gssize(part.size()), nullptr)) {
        out.assign(part);
    } else {
        gchar* valid = g_utf8_make_valid(part.data(), gssize(part.size()));
        out.assign(valid);
        g_free(valid);
    }
    if (singleLine_) std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

void PreparedText::readTo(size_t end) {
    if (allRead()) return;
    end = std::max(end, read_ + kChunkBytes);
    const size_t cut = end >= original_.size() ? original_.size() : characterStart(original_, end);
    if (buffer_.empty()) buffer_ = prepare(original_.substr(read_, cut - read_));
    else buffer_ += prepare(original_.substr(read_, cut - read_));
    read_ = cut;
}

std::string_view PreparedText::read(size_t from, size_t bytes) {
    const size_t want = bytes >= std::string::npos - from ? std::string::npos : from + bytes;
    // One byte past the end tells whether the end is a character's start.
    while (buffer_.size() <= want && !allRead()) {
        const size_t more = want - buffer_.size() + 1; // at least as many bytes of the string
        readTo(more >= original_.size() - read_ ? original_.size() : read_ + more);
    }
    from = std::min(from, buffer_.size());
    size_t end = std::min(want, buffer_.size());
    if (end < buffer_.size()) {
        while (end > from && isContinuation(buffer_[end])) --end;
        if (end == from) { // less than a character asked: one character
            ++end;
            while (end < buffer_.size() && isContinuation(buffer_[end])) ++end;
        }
        if (end < buffer_.size() && buffer_[end - 1] == '\r' && buffer_[end] == '\n') ++end;
    }
    return std::string_view(buffer_).substr(from, end - from);
}

std::string_view PreparedText::rest(size_t from) {
    while (!allRead()) readTo(original_.size());
    return std::string_view(buffer_).substr(std::min(from, buffer_.size()));
}

PreparedText::Ending PreparedText::ending(size_t from, size_t bytes) {
    // Near what is read already, the two would meet: read to the end.
    if (read_ + bytes + 4 >= original_.size()) return {std::string(rest(from)), true};
    return {prepare(original_.substr(characterStart(original_, original_.size() - bytes))), false};
}

} // namespace zd::detail
