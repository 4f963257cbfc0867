#include "platform/graphics/detail/LineWindows.h"

#include "platform/graphics/HardBreak.h"

#include "platform/graphics/UIFont.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace zd::detail {

namespace {

// Whether nothing in `window` after its first character may start a line
// but a cut between characters: one word, of letters or of anything else
// that keeps together. Pango cuts such a word the same in either wrap mode,
// and in character wrap several times faster.
bool isOneWord(std::string_view window) {
    if (window.find_first_of(" \n\r\t") != std::string_view::npos) return false;
    const glong characters = g_utf8_strlen(window.data(), gssize(window.size()));
    std::vector<PangoLogAttr> attributes(size_t(characters) + 1);
    pango_get_log_attrs(window.data(), int(window.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    for (glong i = 1; i < characters; ++i)
        if (attributes[size_t(i)].is_line_break || attributes[size_t(i)].is_mandatory_break) return false;
    return true;
}

// Whether Pango would not break a line at byte `at` of the layout's text
// but between characters: the line there starts inside a word.
bool insideWord(PangoLayout* layout, std::string_view text, size_t at) {
    int count = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &count);
    const glong index = g_utf8_pointer_to_offset(text.data(), text.data() + at);
    return index < count && !attributes[index].is_line_break;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

bool LineWindows::endsInLongBlankRun(int count) {
    // Pango lets blanks hang past the width, so a line that reaches a run
    // of them ends only after the run, however long: a window would grow
    // to hold all of it (a megabyte of tabs, whose layout takes Pango time
    // in the square of the run, held a box of two lines for seconds).
    // Blanks show nothing: the window's last line is taken as it is, the
    // rest of the run not laid out, and the next window starts after it.
    if (window_.empty() || !isBlank(window_.back())) return false;
    // A blank after a blank moves the bidirectional state nowhere (each is
    // a neutral at the level the one before it took, or a strong letter of
    // the override they both stand in): the state after the window's last
    // blank is the state after the run, which is not read.
    nextBidi_ = stateAfter(window_.size());
    size_t runEnd = start_ + window_.size();
    for (;;) {
        const std::string_view more = text_.read(runEnd, 4096);
        const size_t blanks = size_t(std::find_if_not(more.begin(), more.end(), isBlank) - more.begin());
        runEnd += blanks;
        if (blanks < more.size() || more.empty() || text_.endsAt(runEnd)) break;
    }
    // A short run is laid out with the line, as a wider window.
    if (runEnd - start_ < 2 * window_.size()) return false;
    lines_ = count;
    nextStart_ = runEnd;
    nextLine_ = firstLine_ + count;
    const std::string_view after = text_.read(runEnd, kLineSeparator.size());
    if (after == kLineSeparator) {
        // The line ends with its separator.
        nextBidi_.read(after);
        nextStart_ += kLineSeparator.size();
    }
    const PreparedText::Break found = text_.nextBreak(runEnd, 3);
    if (found.found() && found.at == runEnd) {
        last_ = true;
        end_ = found;
    } else if (text_.endsAt(nextStart_)) {
        last_ = true;
    }
    return true;
}

std::string_view LineWindows::paragraphText(size_t from, size_t bytes) {
    // (Finding the break reads the text, which may move what was read.)
    const PreparedText::Break found = text_.nextBreak(from, bytes);
    return text_.read(from, found.found() ? std::min(bytes, found.at - from) : bytes);
}

BidiState LineWindows::stateAfter(size_t bytes) {
    BidiState state = bidi_;
    const size_t end = start_ + bytes;
    state.read(std::string_view(window_).substr(0, bytes),
               [&](size_t offset) { return paragraphText(end + offset, 4096); });
    return state;
}

void LineWindows::layOut(LayoutShape shape, bool final) {
    const std::string prefix = bidi_.prefix(window_);
    laidOut_.assign(prefix).append(window_);
    if (!final) {
        const BidiState atEnd = stateAfter(window_.size());
        if (atEnd.mayNeedSuffix())
            laidOut_ += atEnd.suffix(window_, paragraphText(start_ + window_.size(), BidiState::kSuffixReach));
    }
    prefixBytes_ = prefix.size();
    layout_ = layoutCache().layout(laidOut_, font_, shape, keep_);
    // The prefix stands on a line of its own.
    windowLine_ = prefix.empty() ? 0 : 1;
}

LineWindows::LineWindows(PreparedText& text, size_t paragraphStart, const UIFont& font, LayoutShape shape,
                         bool anyStart, bool keep, LineMark from)
    : text_(text), paragraphStart_(paragraphStart), font_(font), shape_(shape), anyStart_(anyStart), keep_(keep),
      nextLine_(from.line), nextStart_(paragraphStart + from.offset),
      nextBidi_(from.offset == 0 ? BidiState(shape.direction) : from.bidi) {
    windowBytes_ = WindowRule::boxWindowBytes(pango_units_to_double(std::max(shape.width, 0)), font.pointSize());
}

bool LineWindows::next() {
    if (last_) return false;
    start_ = nextStart_;
    firstLine_ = nextLine_;
    bidi_ = nextBidi_;
    LayoutShape shape = shape_;
    // Cut by its start alone: lines after a window's start depend on where
    // the windows before them started.
    size_t budget = windowBytes_;
    for (;;) {
        // The window ends with its paragraph. (Reading may move the text
        // read before: the window is read last.)
        // Cut where the window rule cuts, read past the budget to see the
        // words about the cut.
        const std::string_view reach = text_.read(
            start_, budget > std::numeric_limits<size_t>::max() - WindowRule::kBreakContext ? budget : budget + WindowRule::kBreakContext);
        const size_t size = reach.size() > budget ? WindowRule::windowEnd(reach, 0, budget) : reach.size();
        const PreparedText::Break found = text_.nextBreak(start_, size);
        const bool ended = found.found() && found.at <= start_ + size;
        const bool final = ended || text_.endsAt(start_ + size);
        window_.assign(text_.read(start_, ended ? found.at - start_ : size));
        if (shape_.wrap == PANGO_WRAP_WORD_CHAR)
            shape.wrap = isOneWord(window_) ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
        layOut(shape, final);
        // The window's own lines: after the prefix's, before the suffix's.
        PangoLayoutIter* iter = pango_layout_get_iter(layout_.get());
        int count = 0, cut = 0;
        size_t cutAt = 0;
        do {
            const int index = pango_layout_iter_get_line_readonly(iter)->start_index;
            if (size_t(index) < prefixBytes_) continue;
            const size_t at = size_t(index) - prefixBytes_;
            if (!final && at >= window_.size()) break;
            // The last line the window holds may end early, where the
            // window does; of the lines before it, the window keeps those
            // before the last place the next window may start.
            if (count > 0 && (anyStart_ || insideWord(layout_.get(), laidOut_, prefixBytes_ + at))) {
                cut = count;
                cutAt = at;
            }
            ++count;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        if (final) {
            lines_ = count;
            last_ = true;
            if (ended) end_ = found;
            return true;
        }
        if (cut > 0) {
            lines_ = cut;
            nextStart_ = start_ + cutAt;
            nextLine_ = firstLine_ + cut;
            nextBidi_ = stateAfter(cutAt);
            return true;
        }
        if (anyStart_ && endsInLongBlankRun(count)) return true;
        // No place for the next window to start: a wider window.
        budget = budget > std::numeric_limits<size_t>::max() / 2 ? std::numeric_limits<size_t>::max() : budget * 2;
    }
}

} // namespace zd::detail
