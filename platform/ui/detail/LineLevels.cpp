/*
 * Splits a paragraph into chunks and answers level queries from them, resolving a chunk's levels
 * the first time a query touches it. reset() and change() run cut(), which carries one BidiState
 * through the text and stores a copy at each chunk's start. Level queries go through known(),
 * which lays that state's prefix and the next chunk's suffix around the chunk before asking Pango.
 * The run and stretch calls share one search() and differ only in the levels that stop it. reset()
 * must come before any query, since the queries index the chunk list without checking that it is
 * filled.
 */
#include "platform/ui/detail/LineLevels.h"

#include "platform/graphics/detail/WindowRule.h"
#include "platform/ui/detail/Utf8.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace zd::detail {

namespace {

// Grows by the whole laid-out string, so the prefix, the suffix and the closing mark count as well
// as the chunk's own bytes.
thread_local size_t resolved = 0;

// What follows `end` in the text, for a BidiState reading up to it.
BidiState::Following following(std::string_view text, size_t end) {
    // The lambda holds a view, not the bytes, so the text must outlive it. Offsets count from
    // `end`, and an empty view says that the text is over.
    return [text, end](size_t offset) {
        return end + offset < text.size() ? text.substr(end + offset, 4096) : std::string_view();
    };
}

size_t characterStartAfter(std::string_view text, size_t at) {
    while (at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) ++at;
    return std::min(at, text.size());
}

size_t characterStartBefore(std::string_view text, size_t at) {
    while (at > 0 && at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

} // namespace

size_t LineLevels::bytesResolved() { return resolved; }

void LineLevels::clear() {
    chunks_.clear();
    size_ = 0;
}

void LineLevels::reset(std::string_view text, PangoDirection direction) {
    clear();
    size_ = text.size();
    paragraphLevel_ = direction == PANGO_DIRECTION_RTL ? 1 : 0;
    cut(text, 0, text.size(), BidiState(direction), chunks_);
}

BidiState LineLevels::cut(std::string_view text, size_t from, size_t to, BidiState state,
                          std::vector<Chunk>& into) const {
    // The second condition holds only for empty text: it makes one empty chunk, so that chunkAt()
    // has something to find and a later change() does not return early.
    for (size_t at = from; at < to || (at == from && into.empty() && to == 0);) {
        const size_t end = std::min(to, WindowRule::windowEnd(text, at, kChunkBytes));
        Chunk chunk;
        chunk.begin = at;
        chunk.bidi = state;
        into.push_back(std::move(chunk));
        state.read(text.substr(at, end - at), following(text, end));
        if (end == at) break;
        at = end;
    }
    return state;
}

void LineLevels::change(std::string_view text, size_t from, size_t oldTo, size_t newTo) {
    // After clear() there is no state to go on from, so edits are ignored until the next reset().
    if (chunks_.empty()) return;
    const ptrdiff_t grown = ptrdiff_t(newTo) - ptrdiff_t(oldTo);
    const size_t k = chunkAt(from);
    // Chunks before it whose levels read as far as the edit: through what
    // follows them (their suffix) or an isolate's first letter.
    for (size_t j = k; j-- > 0 && endOf(j) + BidiState::kFirstStrongReach > from;) chunks_[j].known = false;
    // The old chunks that start after the edit stand where the state reaches
    // theirs; the text before the first of them is cut afresh.
    size_t m = k + 1;
    while (m < chunks_.size() && chunks_[m].begin < oldTo) ++m;
    // The difference is signed because an edit may shrink the text: replacing [5000, 5010) by 4
    // bytes moves a chunk from 8192 to 8186. A chunk starting exactly at oldTo moves to newTo.
    for (size_t j = m; j < chunks_.size(); ++j) chunks_[j].begin = size_t(ptrdiff_t(chunks_[j].begin) + grown);
    // Set before the loop below, because endOf() uses it for the last chunk.
    size_ = text.size();
    std::vector<Chunk> made;
    const size_t to = m < chunks_.size() ? chunks_[m].begin : size_;
    BidiState state = cut(text, chunks_[k].begin, to, chunks_[k].bidi, made);
    // Once the state reached equals a chunk's stored one, that chunk and those after it keep their
    // states and any levels already read.
    for (size_t j = m; j < chunks_.size() && !(chunks_[j].bidi == state); ++j) {
        Chunk& old = chunks_[j];
        old.bidi = state;
        old.known = false;
        const size_t end = endOf(j);
        state.read(text.substr(old.begin, end - old.begin), following(text, end));
    }
    // Done last, since the steps above index the old list by k and m.
    chunks_.erase(chunks_.begin() + ptrdiff_t(k), chunks_.begin() + ptrdiff_t(m));
    chunks_.insert(chunks_.begin() + ptrdiff_t(k), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
}

size_t LineLevels::chunkAt(size_t at) const {
    // Finds the last chunk that starts at or before `at`: with starts 0 and 4096, byte 4095 gives
    // 0 and byte 4096 gives 1. The text's end falls in the last chunk.
    const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                                        [](size_t byte, const Chunk& chunk) { return byte < chunk.begin; });
    return after == chunks_.begin() ? 0 : size_t(after - chunks_.begin()) - 1;
}

const LineLevels::Chunk& LineLevels::known(std::string_view text, size_t index) {
    Chunk& chunk = chunks_[index];
    if (chunk.known) return chunk;
    const size_t end = endOf(index);
    const std::string_view own = text.substr(chunk.begin, end - chunk.begin);
    std::string laid = chunk.bidi.prefix(own);
    // Pango returns one level per character, not per byte, so the prefix is skipped by its
    // character count.
    const size_t before = size_t(g_utf8_strlen(laid.data(), gssize(laid.size())));
    laid.append(own);
    if (end < size_) {
        const BidiState& atEnd = chunks_[index + 1].bidi;
        if (atEnd.mayNeedSuffix()) laid += atEnd.suffix(own, text.substr(end, BidiState::kSuffixReach));
        // The chunk's blanks at its end are not the line's: the algorithm
        // sets those at the paragraph's end at its level (L1).
        laid += '!';
    }
    PangoDirection direction = paragraphLevel_ % 2 ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
    const std::unique_ptr<guint8, decltype(&g_free)> levels(
        pango_log2vis_get_embedding_levels(laid.data(), int(laid.size()), &direction), g_free);
    resolved += laid.size();
    chunk.starts.clear();
    chunk.levels.clear();
    chunk.lowest = 0xFF;
    size_t character = before;
    for (size_t at = 0; at < own.size(); at = size_t(g_utf8_next_char(own.data() + at) - own.data()), ++character) {
        const std::uint8_t level = levels.get()[character];
        chunk.lowest = std::min(chunk.lowest, level);
        // Equal neighbours share one entry: two Latin letters and two Hebrew ones, at levels 0, 0,
        // 1, 1, give starts 0, 2 and levels 0, 1.
        if (chunk.levels.empty() || chunk.levels.back() != level) {
            chunk.starts.push_back(std::uint32_t(at));
            chunk.levels.push_back(level);
        }
    }
    chunk.known = true;
    return chunk;
}

int LineLevels::levelAt(std::string_view text, size_t at) {
    const Chunk& chunk = known(text, chunkAt(at));
    // The run holding a byte is the one before the first that starts after it, so `at` must lie
    // before the text's end.
    const auto run = std::upper_bound(chunk.starts.begin(), chunk.starts.end(), std::uint32_t(at - chunk.begin));
    return chunk.levels[size_t(run - chunk.starts.begin()) - 1];
}

template <typename Stops>
size_t LineLevels::search(std::string_view text, size_t at, bool forward, size_t reach, Stops stops) {
    if (forward) {
        // Comparing with what is left, rather than adding first, keeps at + reach from
        // overflowing.
        const size_t limit = reach == kNoReach || reach >= size_ - at ? size_ : characterStartAfter(text, at + reach);
        for (size_t k = chunkAt(at); k < chunks_.size(); ++k) {
            const Chunk& chunk = known(text, k);
            if (chunk.begin >= limit) return limit;
            const size_t from = std::max(at, chunk.begin) - chunk.begin;
            size_t run = size_t(std::upper_bound(chunk.starts.begin(), chunk.starts.end(), std::uint32_t(from)) -
                                chunk.starts.begin()) - 1;
            for (; run < chunk.starts.size(); ++run) {
                // The first run may begin before `at`, and the answer must not.
                const size_t start = std::max(at, chunk.begin + chunk.starts[run]);
                if (start >= limit) return limit;
                if (stops(chunk.levels[run])) return start;
            }
        }
        return limit;
    }
    const size_t limit = reach == kNoReach || reach >= at ? 0 : characterStartBefore(text, at - reach);
    // The character at `at` and those before it, from their ends.
    const size_t from = at < size_ ? size_t(g_utf8_next_char(text.data() + at) - text.data()) : size_;
    for (size_t k = chunkAt(from == 0 ? 0 : from - 1) + 1; k-- > 0;) {
        const Chunk& chunk = known(text, k);
        if (endOf(k) <= limit) return limit;
        const size_t last = std::min(from, endOf(k)) - chunk.begin;
        // Counts the runs that start before `last`; the loop's decrement then begins at the final
        // one. With starts 0, 2, 6 and last 6, it begins at the run from 2.
        size_t run = size_t(std::lower_bound(chunk.starts.begin(), chunk.starts.end(), std::uint32_t(last)) -
                            chunk.starts.begin());
        for (; run-- > 0;) {
            const size_t end = std::min(from, run + 1 < chunk.starts.size() ? chunk.begin + chunk.starts[run + 1] : endOf(k));
            if (end <= limit) return limit;
            // The end of the stopping run is where the wanted stretch starts.
            if (stops(chunk.levels[run])) return end;
        }
    }
    return limit;
}

size_t LineLevels::runStart(std::string_view text, size_t at, size_t reach) {
    const int level = levelAt(text, at);
    return search(text, at, /*forward=*/false, reach, [&](int l) { return l != level; });
}

size_t LineLevels::runEnd(std::string_view text, size_t at, size_t reach) {
    const int level = levelAt(text, at);
    return search(text, at, /*forward=*/true, reach, [&](int l) { return l != level; });
}

size_t LineLevels::stretchStart(std::string_view text, size_t at, int level) {
    // Deeper levels do not stop it: in levels 0, 1, 2, 1, a search from the last character at
    // level 1 passes the 2 and stops at the 0.
    return search(text, at, /*forward=*/false, kNoReach, [&](int l) { return l < level; });
}

size_t LineLevels::stretchEnd(std::string_view text, size_t at, int level) {
    return search(text, at, /*forward=*/true, kNoReach, [&](int l) { return l < level; });
}

BidiState LineLevels::stateAt(std::string_view text, size_t at) const {
    const Chunk& chunk = chunks_[chunkAt(at)];
    // A copy, so reading on to `at` leaves the chunk's stored state alone.
    BidiState state = chunk.bidi;
    state.read(text.substr(chunk.begin, at - chunk.begin), following(text, at));
    return state;
}

} // namespace zd::detail
