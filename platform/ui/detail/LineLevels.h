// The bidirectional level of every character of a long text set on one
// line (private).
//
// A field lays out only the part of a long line around its caret, but what
// shows beside the caret may lie far from it in the text: in a
// left-to-right line, a right-to-left run shows its last words beside the
// text before it, however long the run. Where each part of a line shows
// follows from the levels the bidirectional algorithm resolves for the
// whole paragraph (rule L2), so those are kept here, for all of the text.
// They are read a chunk at a time (kChunkBytes, cut as a window is, by
// WindowRule), each chunk with the state the algorithm carries to its
// start and what follows it laid around it (BidiState), as the text view
// sets its windows, and FriBidi's levels for it taken through Pango, as
// Pango resolves a layout's text: they are the whole paragraph's but where
// BidiState says a window's may differ. Each chunk's state is kept, its
// levels read only once something asks for them (a search reads no further
// than it is allowed to): an edit reads again the chunks it touched, and
// those after it until the state it reaches is the one an old chunk
// started in; the old chunks stand from there.
//
// Positions are bytes of the text, which every call is given: the text the
// last reset() or change() read (valid UTF-8).
#pragma once

#include "platform/graphics/detail/BidiState.h"

#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zd::detail {

class LineLevels {
public:
    static constexpr size_t kChunkBytes = 4096;
    static constexpr size_t kNoReach = std::string::npos;

    // Reads `text`, a paragraph in `direction` (LTR or RTL), afresh.
    void reset(std::string_view text, PangoDirection direction);
    // After the bytes [from, oldTo) of the text became [from, newTo) of `text`.
    void change(std::string_view text, size_t from, size_t oldTo, size_t newTo);
    // Forgets the text.
    void clear();
    bool empty() const { return chunks_.empty(); }

    int paragraphLevel() const { return paragraphLevel_; }
    // The level of the character that starts at `at` (before the text's end).
    int levelAt(std::string_view text, size_t at);
    // The stretch of characters around the one at `at` at its own level:
    // where it starts and where it ends, or, where it reaches further than
    // `reach` bytes from `at`, the first character's start that far.
    size_t runStart(std::string_view text, size_t at, size_t reach = kNoReach);
    size_t runEnd(std::string_view text, size_t at, size_t reach = kNoReach);
    // The stretch of characters around the one at `at` that all stand at
    // `level` or above, as that one does: where it starts and ends.
    size_t stretchStart(std::string_view text, size_t at, int level);
    size_t stretchEnd(std::string_view text, size_t at, int level);
    // The bidirectional state before `at`, a character's start.
    BidiState stateAt(std::string_view text, size_t at) const;

    // How many bytes of text this thread has had resolved for their
    // levels, for tests that count the work a key costs.
    static size_t bytesResolved();

private:
    struct Chunk {
        size_t begin = 0;
        BidiState bidi; // before it
        bool known = false;
        // Its stretches of one level: where each starts, from its start.
        std::vector<std::uint32_t> starts;
        std::vector<std::uint8_t> levels;
        std::uint8_t lowest = 0;
    };

    size_t endOf(size_t chunk) const { return chunk + 1 < chunks_.size() ? chunks_[chunk + 1].begin : size_; }
    size_t chunkAt(size_t at) const;
    // Cuts [from, to) of the text into chunks, the first in `state`,
    // reading each one's state; returns the state at `to`.
    BidiState cut(std::string_view text, size_t from, size_t to, BidiState state, std::vector<Chunk>& into) const;
    const Chunk& known(std::string_view text, size_t chunk);
    // From the character at `at`, the first character's start forward (or
    // the last character's end backward) where `stops` holds for the level
    // there; the text's end or start where it holds nowhere, and no
    // further than `reach` bytes from `at`.
    template <typename Stops>
    size_t search(std::string_view text, size_t at, bool forward, size_t reach, Stops stops);

    std::vector<Chunk> chunks_;
    size_t size_ = 0;
    std::uint8_t paragraphLevel_ = 0;
};

} // namespace zd::detail
