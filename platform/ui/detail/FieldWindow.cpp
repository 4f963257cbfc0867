#include "platform/ui/detail/FieldWindow.h"

#include "platform/graphics/detail/BidiState.h"
#include "platform/graphics/detail/EditorLines.h"
#include "platform/graphics/detail/TextBlock.h" // baselineIn
#include "platform/ui/detail/LineLevels.h"

#include <glib.h>

#include <algorithm>

namespace zd::detail {

namespace {

double points(int units) { return pango_units_to_double(units); }

size_t nextCharacter(std::string_view text, size_t at) {
    return at >= text.size() ? text.size() : size_t(g_utf8_next_char(text.data() + at) - text.data());
}

size_t previousCharacter(std::string_view text, size_t at) {
    return at == 0 ? 0 : size_t(g_utf8_prev_char(text.data() + at) - text.data());
}

// The level of the character at `index` of a layout's line.
std::optional<int> levelInLine(PangoLayoutLine* line, int index) {
    for (GSList* item = line->runs; item; item = item->next) {
        const PangoItem* run = static_cast<PangoGlyphItem*>(item->data)->item;
        if (index >= run->offset && index < run->offset + run->length) return run->analysis.level;
    }
    return std::nullopt;
}

// Glyphs of no width, drawn as nothing, for the layout's bytes [from, to).
void hide(PangoAttrList* attributes, size_t from, size_t to) {
    if (from >= to) return;
    PangoRectangle none{0, 0, 0, 0};
    PangoAttribute* shape = pango_attr_shape_new(&none, &none);
    shape->start_index = guint(from);
    shape->end_index = guint(to);
    pango_attr_list_insert(attributes, shape);
}

} // namespace

// --- The walk on screen ------------------------------------------------------------

// Rule L2 sets a line's characters in the order of a tree: a stretch of
// characters at a level or above is a node, whose children (the stretches
// at the next level or above in it, and its characters at its own level)
// show one after the other, in the text's order where the level is even
// and the other way where it is odd. A leaf here is a stretch of
// characters at one level, which show side by side in that level's
// direction; the walk goes from one leaf to the next on screen, climbing to
// the lowest node whose next child lies that way and descending into that
// child's first leaf that way.
class FieldWindow::Walk {
public:
    Walk(std::string_view text, LineLevels& levels)
        : text_(text), levels_(levels), size_(text.size()), paragraph_(levels.paragraphLevel()) {}

    // A leaf entered at `edge`, the start of the characters taken from it
    // in the text's order, or the end of those taken the other way.
    struct Entry {
        size_t edge;
        int level;
    };

    // Where the window starts: the leaf at the line's left or right end.
    Entry fromEnd(bool left) { return enter(0, paragraph_, /*right=*/left); }

    // Takes the characters that show from `entry` on one way (right, or
    // left), `inside` one of its leaf's characters, until `budget` bytes
    // are taken or the line ends that way; adds them to `shown`, nearest
    // first, and answers whether the line ended.
    bool take(bool right, Entry entry, size_t inside, size_t budget, std::vector<Segment>& shown) {
        for (;;) {
            const bool forward = right == (entry.level % 2 == 0);
            const size_t near = entry.edge;
            size_t far = near;
            bool cut = false;
            // On past the budget, the leaf is cut as a window is, between
            // words, where no letter joins the one cut away.
            const size_t reach = budget + WindowRule::kCutReach;
            if (forward && near < size_ && level(near) == entry.level) {
                far = levels_.runEnd(text_, near, reach);
                if (far - near > budget) {
                    cut = true;
                    far = std::min(far, WindowRule::cutNear(text_, near, near + budget));
                }
            } else if (!forward && near > 0 && level(previousCharacter(text_, near)) == entry.level) {
                far = levels_.runStart(text_, previousCharacter(text_, near), reach);
                if (near - far > budget) {
                    cut = true;
                    far = std::max(far, WindowRule::cutNear(text_, near, near - budget));
                }
            }
            const size_t begin = std::min(near, far), end = std::max(near, far);
            if (end > begin) {
                shown.push_back({begin, end, entry.level % 2 == 1});
                budget -= std::min(budget, end - begin);
            }
            if (cut || budget == 0) return false;
            const std::optional<Entry> next = after(right, entry.level, far, inside);
            if (!next) return true;
            entry = *next;
            inside = right == (entry.level % 2 == 0) ? entry.edge : previousCharacter(text_, entry.edge);
        }
    }

private:
    int level(size_t at) { return levels_.levelAt(text_, at); }

    // The leaf next on screen after one at level `q` that ends that way at
    // `edge`; `inside` one of its characters. None at the line's end.
    std::optional<Entry> after(bool right, int q, size_t edge, size_t inside) {
        for (;;) {
            const bool forward = right == (q % 2 == 0);
            if (forward ? edge < size_ : edge > 0) {
                const size_t j = forward ? edge : previousCharacter(text_, edge);
                const int there = level(j);
                // The next child of the node at level q: a leaf at that
                // level, entered at `j`, or a node above it.
                if (there == q) return Entry{forward ? j : nextCharacter(text_, j), q};
                if (there > q) return enter(j, q + 1, right);
            }
            // The last child that way of the node at level q: on up.
            if (q <= paragraph_) return std::nullopt;
            const size_t lo = levels_.stretchStart(text_, inside, q), hi = levels_.stretchEnd(text_, inside, q);
            const int below = std::max(lo > 0 ? level(previousCharacter(text_, lo)) : -1, hi < size_ ? level(hi) : -1);
            if (below < paragraph_) return std::nullopt;
            q = below;
            edge = right == (q % 2 == 0) ? hi : lo;
        }
    }

    // The first leaf that way of the node at level `p` that holds `j`.
    Entry enter(size_t j, int p, bool right) {
        for (;;) {
            const bool first = right == (p % 2 == 0); // its first child in the text shows first
            const bool all = p <= paragraph_;
            const size_t lo = all ? 0 : levels_.stretchStart(text_, j, p);
            const size_t hi = all ? size_ : levels_.stretchEnd(text_, j, p);
            const size_t t = first ? lo : previousCharacter(text_, hi);
            // (A stretch found empty, as past the deepest level the
            // bidirectional algorithm nests, ends the descent too.)
            if (level(t) <= p) return {first ? lo : hi, p};
            j = t;
            ++p;
        }
    }

    std::string_view text_;
    LineLevels& levels_;
    size_t size_;
    int paragraph_;
};

// --- Laying out ------------------------------------------------------------------------

FieldWindow::Anchor FieldWindow::anchorOf(std::string_view text, LineLevels& levels, size_t index, bool leansBack) {
    const size_t size = text.size();
    const int paragraph = levels.paragraphLevel();
    const bool rightToLeft = paragraph % 2 == 1;
    if (leansBack && index > 0) return {Anchor::Character, previousCharacter(text, index)};
    const int before = index > 0 ? levels.levelAt(text, previousCharacter(text, index)) : paragraph;
    const int after = index < size ? levels.levelAt(text, index) : paragraph;
    if (strongAtTrailingEdge(before, after, rightToLeft)) {
        if (index == 0) return {rightToLeft ? Anchor::RightEnd : Anchor::LeftEnd, 0};
        return {Anchor::Character, previousCharacter(text, index)};
    }
    if (index == size) return {rightToLeft ? Anchor::LeftEnd : Anchor::RightEnd, size};
    return {Anchor::Character, index};
}

void FieldWindow::layWhole(std::string_view text, const UIFont& font, PangoDirection direction) {
    clear();
    whole_ = reachesLeft_ = reachesRight_ = true;
    segments_.push_back({0, text.size(), direction == PANGO_DIRECTION_RTL, 0});
    shownBytes_ = text.size();
    layPieces(text, nullptr, font, direction);
    findPlaces(text, nullptr, direction == PANGO_DIRECTION_RTL);
}

void FieldWindow::layAround(std::string_view text, LineLevels& levels, Anchor anchor, const UIFont& font,
                            PangoDirection direction) {
    clear();
    Walk walk(text, levels);
    std::vector<Segment> left, right;
    if (anchor.kind == Anchor::Character) {
        // The character as a reader sees it that the caret stands beside.
        const size_t at = WindowRule::characterEdge(text, anchor.at, /*forward=*/false);
        const size_t end = std::max(nextCharacter(text, at), WindowRule::characterEdge(text, at + 1, /*forward=*/true));
        const int level = levels.levelAt(text, at);
        const bool even = level % 2 == 0;
        reachesRight_ = walk.take(/*right=*/true, {even ? at : end, level}, at, kReachBytes, right);
        reachesLeft_ = walk.take(/*right=*/false, {even ? at : end, level}, at, kReachBytes, left);
    } else {
        const bool fromLeft = anchor.kind == Anchor::LeftEnd;
        const Walk::Entry entry = walk.fromEnd(fromLeft);
        const size_t inside = entry.level % 2 == (fromLeft ? 0 : 1) ? entry.edge : previousCharacter(text, entry.edge);
        (fromLeft ? reachesLeft_ : reachesRight_) = true;
        (fromLeft ? reachesRight_ : reachesLeft_) =
            walk.take(/*right=*/fromLeft, entry, inside, 2 * kReachBytes, fromLeft ? right : left);
    }
    segments_.assign(left.rbegin(), left.rend());
    segments_.insert(segments_.end(), right.begin(), right.end());
    for (Segment& segment : segments_) {
        segment.shownBefore = shownBytes_;
        shownBytes_ += segment.end - segment.begin;
    }
    layPieces(text, &levels, font, direction);
    findPlaces(text, &levels, direction == PANGO_DIRECTION_RTL);
}

void FieldWindow::layPieces(std::string_view text, LineLevels* levels, const UIFont& font, PangoDirection direction) {
    // A piece: segments that make one stretch of the text and show one
    // after the other on screen, as a layout of that stretch alone sets
    // them. (Segments of one stretch of the text that show apart, with
    // others between, are pieces of their own.)
    std::vector<size_t> byText(segments_.size());
    for (size_t i = 0; i < byText.size(); ++i) byText[i] = i;
    std::sort(byText.begin(), byText.end(), [&](size_t a, size_t b) { return segments_[a].begin < segments_[b].begin; });
    struct Made {
        size_t begin, end, shown; // its first segment on screen
    };
    std::vector<Made> made;
    for (size_t i = 0; i < byText.size();) {
        size_t j = i + 1;
        while (j < byText.size() && segments_[byText[j]].begin == segments_[byText[j - 1]].end) ++j;
        std::vector<size_t> shown(byText.begin() + ptrdiff_t(i), byText.begin() + ptrdiff_t(j));
        std::sort(shown.begin(), shown.end());
        if (shown.back() - shown.front() + 1 == shown.size()) {
            made.push_back({segments_[byText[i]].begin, segments_[byText[j - 1]].end, shown.front()});
        } else {
            Made piece{segments_[shown.front()].begin, segments_[shown.front()].end, shown.front()};
            for (size_t k = 1; k < shown.size(); ++k) {
                const Segment& s = segments_[shown[k]];
                if (shown[k] == shown[k - 1] + 1 && (s.end == piece.begin || s.begin == piece.end)) {
                    piece.begin = std::min(piece.begin, s.begin);
                    piece.end = std::max(piece.end, s.end);
                } else {
                    made.push_back(piece);
                    piece = {s.begin, s.end, shown[k]};
                }
            }
            made.push_back(piece);
        }
        i = j;
    }
    std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.shown < b.shown; });

    for (const Made& m : made) {
        Piece piece;
        piece.begin = m.begin;
        piece.end = m.end;
        const std::string_view own = text.substr(m.begin, m.end - m.begin);
        std::string laid;
        if (levels) {
            // Set as the whole line sets it: what comes before it and after
            // it stands around it, shown as nothing.
            const BidiState before = levels->stateAt(text, m.begin);
            laid = before.prefix(own);
            piece.prefix = laid.size();
            laid.append(own);
            if (m.end < text.size()) {
                BidiState atEnd = before;
                atEnd.read(own, [&](size_t offset) {
                    return m.end + offset < text.size() ? text.substr(m.end + offset, 4096) : std::string_view();
                });
                if (atEnd.mayNeedSuffix()) laid += atEnd.suffix(own, text.substr(m.end, BidiState::kSuffixReach));
                // Blanks at its end are not the line's: the algorithm would
                // set those at a paragraph's end at its level (L1).
                laid += '!';
            }
        } else {
            laid.assign(own);
        }
        piece.layout = paragraphLayout(laid, font, direction, 0);
        // One line whatever the text holds: a line break pasted in shows as
        // a glyph, and every place of the text stands on the line.
        pango_layout_set_single_paragraph_mode(piece.layout.get(), TRUE);
        if (laid.size() > own.size()) {
            PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(piece.layout.get()));
            hide(attributes, 0, piece.prefix);
            hide(attributes, piece.prefix + own.size(), laid.size());
            pango_layout_set_attributes(piece.layout.get(), attributes);
            pango_attr_list_unref(attributes);
        }
        piece.extent = lineExtent(piece.layout.get(), 0);
        piece.x = width_;
        width_ += piece.extent.width;
        pieces_.push_back(std::move(piece));
    }
}

void FieldWindow::findPlaces(std::string_view text, LineLevels* levels, bool rightToLeft) {
    places_.clear();
    if (whole_) {
        const Piece& piece = pieces_.front();
        places_ = visualPlaces(piece.layout.get(), lineExtent(piece.layout.get(), 0), 0, int(text.size()));
        return;
    }
    // Within a piece, as its layout has them; at a piece's edge, where the
    // characters on either side put Pango's strong cursor; and the text's
    // start and end, which may show at the line's ends though the window
    // shows no character beside them (deep in embeddings at the end).
    std::vector<size_t> edges = {0, text.size()};
    for (const Piece& piece : pieces_) {
        const int own = int(piece.end - piece.begin), prefix = int(piece.prefix);
        if (own > 1)
            for (const CaretPlace& place : visualPlaces(piece.layout.get(), lineExtent(piece.layout.get(), 0), prefix + 1, prefix + own - 1))
                places_.push_back({int(piece.begin) + place.index - prefix, piece.x + place.x});
        edges.push_back(piece.begin);
        edges.push_back(piece.end);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const int paragraph = levels->paragraphLevel();
    auto levelOf = [&](size_t at) {
        if (const Piece* piece = pieceOf(at))
            if (const std::optional<int> level = levelInLine(piece->extent.line, int(piece->prefix + at - piece->begin)))
                return *level;
        return levels->levelAt(text, at);
    };
    for (const size_t at : edges) {
        if (!WindowRule::isCharacterEdge(text, at)) continue;
        const size_t before = previousCharacter(text, at);
        const bool trailing =
            strongAtTrailingEdge(at > 0 ? levelOf(before) : paragraph, at < text.size() ? levelOf(at) : paragraph, rightToLeft);
        std::optional<double> x;
        if (trailing && at == 0) {
            // The line's start.
            if (rightToLeft ? reachesRight_ : reachesLeft_) x = rightToLeft ? width_ : 0;
        } else if (!trailing && at == text.size()) {
            // The line's end.
            if (rightToLeft ? reachesLeft_ : reachesRight_) x = rightToLeft ? 0 : width_;
        } else {
            x = trailing ? edgeOf(before, /*trailing=*/true) : edgeOf(at, /*trailing=*/false);
        }
        if (x) places_.push_back({int(at), *x});
    }
    std::stable_sort(places_.begin(), places_.end(), [&](const CaretPlace& a, const CaretPlace& b) {
        if (a.x != b.x) return a.x < b.x;
        return rightToLeft ? a.index > b.index : a.index < b.index;
    });
}

// --- Reading it -------------------------------------------------------------------------

const FieldWindow::Piece* FieldWindow::pieceOf(size_t at) const {
    for (const Piece& piece : pieces_)
        if (at >= piece.begin && at < piece.end) return &piece;
    return nullptr;
}

std::optional<double> FieldWindow::edgeOf(size_t at, bool trailing) const {
    const Piece* piece = pieceOf(at);
    if (!piece) return std::nullopt;
    int x = 0;
    pango_layout_line_index_to_x(piece->extent.line, int(piece->prefix + at - piece->begin), trailing, &x);
    return piece->x + points(x);
}

std::optional<double> FieldWindow::leftEdgeOf(size_t at) const {
    const std::optional<double> leading = edgeOf(at, false), trailing = edgeOf(at, true);
    if (!leading || !trailing) return std::nullopt;
    return std::min(*leading, *trailing);
}

double FieldWindow::caretX(std::string_view text, size_t index, bool leansBack) const {
    if (leansBack && index > 0)
        if (const std::optional<double> x = edgeOf(previousCharacter(text, index), /*trailing=*/true)) return *x;
    // Pango's strong cursor, where its piece's layout has the characters on
    // either side (a Thai cluster's place shows where Pango draws it, which
    // may stand apart from its characters' edges)...
    for (const Piece& piece : pieces_) {
        if (!whole_ && (index <= piece.begin || index >= piece.end)) continue;
        PangoRectangle strong;
        pango_layout_get_cursor_pos(piece.layout.get(), int(piece.prefix + index - piece.begin), &strong, nullptr);
        return piece.x + points(strong.x) - piece.extent.left;
    }
    // ...else where the characters on either side put it.
    const auto place = std::find_if(places_.begin(), places_.end(), [&](const CaretPlace& p) { return size_t(p.index) == index; });
    return place != places_.end() ? place->x : 0;
}

CaretHit FieldWindow::hit(double x) const {
    if (pieces_.empty()) return {0, false};
    const auto under = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return x < p.x + p.extent.width; });
    const Piece& piece = under == pieces_.end() ? pieces_.back() : *under;
    const CaretHit found = caretAtX(piece.layout.get(), piece.extent, x - piece.x + piece.extent.left);
    const int prefix = int(piece.prefix), own = int(piece.end - piece.begin);
    const int index = std::clamp(found.index, prefix, prefix + own);
    return {int(piece.begin) + index - prefix, found.leansBack && index > prefix};
}

std::optional<size_t> FieldWindow::bytesBeside(std::string_view text, size_t at, bool right) const {
    for (const Segment& segment : segments_) {
        if (at < segment.begin || at >= segment.end) continue;
        const size_t end = nextCharacter(text, at);
        const size_t before = segment.shownBefore + (segment.reversed ? segment.end - end : at - segment.begin);
        return right ? shownBytes_ - before - (end - at) : before;
    }
    return std::nullopt;
}

std::vector<size_t> FieldWindow::pieceEnds(std::string_view text) const {
    std::vector<size_t> ends;
    for (const Piece& piece : pieces_) {
        if (piece.end == piece.begin) continue;
        ends.push_back(piece.begin);
        ends.push_back(previousCharacter(text, piece.end));
    }
    return ends;
}

void FieldWindow::paint(CGContext& context, double left, double top, double lineHeight) const {
    // One baseline for all pieces, where the line they make up would have
    // it: each piece's line is as high as its own fonts make it.
    double ascent = 0, descent = 0;
    for (const Piece& piece : pieces_) {
        PangoRectangle logical;
        pango_layout_line_get_extents(piece.extent.line, nullptr, &logical);
        ascent = std::max(ascent, -points(logical.y));
        descent = std::max(descent, points(logical.y + logical.height));
    }
    const double baseline = (lineHeight - ascent - descent) / 2 + ascent;
    for (const Piece& piece : pieces_) {
        if (piece.end == piece.begin) continue;
        const double pieceTop = top + baseline - baselineIn(piece.extent.line, lineHeight);
        paintEditorLines(context, piece.layout.get(), {{piece.extent.line, left + piece.x, pieceTop}}, lineHeight,
                         {piece.prefix, piece.prefix + piece.end - piece.begin});
    }
}

} // namespace zd::detail
