#include "platform/graphics/detail/PreparedText.h"

#include <pango/pango.h> // brings the UTF-8 checks its text layout uses

#include <algorithm>
#include <cstring>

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

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

PreparedText::PreparedText(std::string_view original, bool singleLine)
    : original_(original), singleLine_(singleLine) {}

PreparedText PreparedText::alreadyPrepared(std::string_view prepared) {
    PreparedText text(prepared, /*singleLine=*/false);
    text.adopted_ = true;
    text.read_ = prepared.size();
    return text;
}

void PreparedText::prepare(std::string_view part, std::string& out, size_t& marks) const {
    const size_t from = out.size();
    if (g_utf8_validate(part.data(), gssize(part.size()), nullptr)) {
        out.append(part);
    } else {
        gchar* valid = g_utf8_make_valid(part.data(), gssize(part.size()));
        out.append(valid);
        g_free(valid);
    }
    // One line: every break a space.
    if (singleLine_) std::replace_if(out.begin() + ptrdiff_t(from), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (isAscii(std::string_view(out).substr(from))) {
        marks = 0;
        return;
    }
    // Marks beyond the most one letter keeps are left out, and on one line
    // the separators U+2028 and U+2029 are spaces, in place.
    size_t write = from;
    for (size_t read = from; read < out.size();) {
        const char* p = out.data() + read;
        const size_t length = size_t(g_utf8_next_char(p) - p);
        const gunichar c = static_cast<unsigned char>(*p) < 0x80 ? gunichar(*p) : g_utf8_get_char(p);
        marks = c >= 0x80 && g_unichar_ismark(c) ? marks + 1 : 0;
        read += length;
        if (marks > kMaxMarksInARow) continue;
        if (singleLine_ && (c == 0x2028 || c == 0x2029)) {
            out[write++] = ' ';
            continue;
        }
        if (write != read - length) std::memmove(out.data() + write, p, length);
        write += length;
    }
    out.resize(write);
}

void PreparedText::readTo(size_t end) {
    if (allRead()) return;
    end = std::max(end, read_ + kChunkBytes);
    const size_t cut = end >= original_.size() ? original_.size() : characterStart(original_, end);
    const std::string_view part = original_.substr(read_, cut - read_);
    const size_t before = buffer_.size();
    prepare(part, buffer_, marks_);
    if (!changed_ && (buffer_.size() - before != part.size() ||
                      std::memcmp(buffer_.data() + before, part.data(), part.size()) != 0))
        changed_ = true;
    read_ = cut;
}

std::string_view PreparedText::read(size_t from, size_t bytes) {
    if (bytes == 0) return {};
    const size_t want = bytes >= std::string::npos - from ? std::string::npos : from + bytes;
    // One byte past the end tells whether the end is a character's start.
    while (size() <= want && !allRead()) {
        const size_t more = want - size() + 1; // at least as many bytes of the string
        readTo(more >= original_.size() - read_ ? original_.size() : read_ + more);
    }
    const std::string_view text = prepared();
    from = std::min(from, text.size());
    size_t end = std::min(want, text.size());
    if (end < text.size()) {
        while (end > from && isContinuation(text[end])) --end;
        if (end == from) { // less than a character asked: one character
            ++end;
            while (end < text.size() && isContinuation(text[end])) ++end;
        }
        if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') ++end;
    }
    return text.substr(from, end - from);
}

std::string_view PreparedText::rest(size_t from) {
    while (!allRead()) readTo(original_.size());
    const std::string_view text = prepared();
    return text.substr(std::min(from, text.size()));
}

PreparedText::Break PreparedText::nextBreak(size_t from, size_t limit) {
    size_t scanned = 0; // of the text from `from`, with no break in it
    for (size_t chunk = kChunkBytes; scanned < limit; chunk = std::min(chunk * 2, size_t(1) << 20)) {
        const size_t at = from + scanned;
        // A read ends on a character, and never between "\r" and "\n".
        const std::string_view view = read(at, std::min(chunk, limit - scanned));
        for (size_t i = 0; i < view.size(); ++i) {
            const char c = view[i];
            if (c == '\n') return {at + i, at + i + 1};
            if (c == '\r') return {at + i, at + i + (i + 1 < view.size() && view[i + 1] == '\n' ? 2 : 1)};
            if (c == '\xE2' && view.substr(i, 3) == "\xE2\x80\xA9") return {at + i, at + i + 3};
        }
        scanned += view.size();
        if (view.empty() || endsAt(at + view.size())) break;
    }
    return {};
}

PreparedText::Ending PreparedText::ending(size_t from, size_t bytes) {
    // Near what is read already (or asked from), the two would meet: read to the end.
    if ((adopted_ ? from : read_) + bytes + 4 >= original_.size()) return {std::string(rest(from)), true};
    Ending ending;
    size_t marks = 0;
    prepare(original_.substr(characterStart(original_, original_.size() - bytes)), ending.text, marks);
    return ending;
}

} // namespace zd::detail
