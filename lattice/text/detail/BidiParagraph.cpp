#include "lattice/text/detail/BidiParagraph.h"

#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/detail/ParagraphText.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/TextRuns.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zd::detail {

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t'; }

// A text frame with the part of `frame`'s text from `from` on, placed
// after it in its chain; `frame` keeps the part before. The caller gives
// each its width.
LTStyledTextFrame* cutText(LTStyledTextFrame& frame, size_t from, Ref<LTStyledFrame>& last) {
    auto rest = make<LTStyledTextFrame>(frame.text().substr(from), frame.node(), frame.element());
    rest->setFont(frame.font());
    rest->setBounds(frame.bounds());
    std::string kept = frame.text();
    kept.resize(from);
    frame.setText(std::move(kept));
    rest->setNextFrame(frame.nextFrame());
    frame.setNextFrame(rest);
    if (last.get() == &frame) last = rest;
    return rest.get();
}

// The first frame of `frame`'s subtree (itself first) that `find` knows.
template <typename Map> std::optional<size_t> firstKnown(const LTStyledFrame& frame, const Map& find) {
    if (auto found = find.find(&frame); found != find.end()) return found->second;
    for (const LTStyledFrame* child = frame.firstChildFrame().get(); child; child = child->nextFrame().get())
        if (auto known = firstKnown(*child, find)) return known;
    return std::nullopt;
}

} // namespace

void BidiParagraph::addRun(LTStyledFrame& frame, size_t at, LTStyledInlineFrame* inner, CGFloat left,
                           CGFloat right) {
    if (runs_.size() == lineStart_) lineLeft_ = left;
    lineRight_ = right;
    const auto* text = dynamic_cast<const LTStyledTextFrame*>(&frame);
    runs_.push_back({&frame, inner, at, text ? text->text().size() : ParagraphText::kPicture.size()});
}

void BidiParagraph::endLine(CGFloat end, bool wrapped) {
    if (runs_.size() == lineStart_) return;
    lines_.push_back({lineStart_, runs_.size(), lineLeft_, lineRight_, end, wrapped});
    lineStart_ = runs_.size();
}

void BidiParagraph::finish(const ParagraphText& text, Ref<LTStyledFrame>& last) {
    if (runs_.size() > lineStart_) {
        const LTStyledFrame& end = *runs_.back().frame;
        endLine(end.x() + end.width(), /*wrapped=*/false);
    }
    for (const Line& line : lines_) orderLine(line, text, last);
    runs_.clear();
    lines_.clear();
    lineStart_ = 0;
}

bool BidiParagraph::encloses(const Run& run, const LTStyledInlineFrame* frame) const {
    return std::find(chains_.begin() + std::ptrdiff_t(run.chainFrom), chains_.begin() + std::ptrdiff_t(run.chainTo),
                     frame) != chains_.begin() + std::ptrdiff_t(run.chainTo);
}

void BidiParagraph::orderLine(const Line& line, const ParagraphText& text, Ref<LTStyledFrame>& last) {
    const std::uint8_t base = text.rightToLeft() ? 1 : 0;
    const std::string_view words = text.text();

    // The room the line left between its runs (an inline element's
    // padding, a picture's margin) goes with the run after it; each run
    // knows the inline frames round it.
    chains_.clear();
    cut_.clear();
    CGFloat previousEnd = line.left;
    for (size_t r = line.firstRun; r < line.endRun; ++r) {
        Run run = runs_[r];
        run.gap = std::max<CGFloat>(0, run.frame->x() - previousEnd);
        previousEnd = std::max(previousEnd, run.frame->x() + run.frame->width());
        run.chainFrom = chains_.size();
        for (LTStyledInlineFrame* frame = run.inner; frame; frame = frame->inlineParentFrame().get())
            chains_.push_back(frame);
        run.chainTo = chains_.size();
        cut_.push_back(run);
    }

    // Inline frames keep the padding they had round their runs.
    pieces_.clear();
    for (const Run& run : cut_)
        for (size_t k = run.chainFrom; k < run.chainTo; ++k)
            if (std::none_of(pieces_.begin(), pieces_.end(), [&](const Piece& piece) { return piece.frame == chains_[k]; }))
                pieces_.push_back({chains_[k], int(run.chainTo - k - 1)});
    for (Piece& piece : pieces_) {
        CGFloat left = 0, right = 0;
        bool any = false;
        for (const Run& run : cut_) {
            if (!encloses(run, piece.frame)) continue;
            left = any ? std::min(left, run.frame->x()) : run.frame->x();
            right = any ? std::max(right, run.frame->x() + run.frame->width()) : run.frame->x() + run.frame->width();
            any = true;
        }
        piece.before = std::max<CGFloat>(0, left - piece.frame->x());
        piece.after = std::max<CGFloat>(0, piece.frame->x() + piece.frame->width() - right);
    }

    // Runs of one level each: a run is cut where the level changes, each
    // part as wide as its pieces were measured; the part cut off is met
    // next.
    for (size_t r = 0; r < cut_.size(); ++r) {
        Run& run = cut_[r];
        run.level = run.at < words.size() ? text.levelAt(run.at) : base;
        auto* frame = dynamic_cast<LTStyledTextFrame*>(run.frame);
        if (!frame || run.size < 2) continue;
        size_t to = 1;
        while (to < run.size && text.levelAt(run.at + to) == run.level) ++to;
        if (to == run.size) continue;
        Run rest = run;
        rest.frame = cutText(*frame, to, last);
        rest.at = run.at + to;
        rest.size = run.size - to;
        rest.gap = 0;
        run.size = to;
        run.frame->setWidth(text.width(run.at, run.at + run.size));
        rest.frame->setWidth(text.width(rest.at, rest.at + rest.size));
        cut_.insert(cut_.begin() + std::ptrdiff_t(r) + 1, rest);
    }

    // The white space that ends a line the paragraph goes on after takes
    // no room, as where Pango wraps a line: its last character, in the
    // level it has.
    CGFloat hidden = 0;
    if (line.wrapped && !cut_.empty()) {
        const Run& end = cut_.back();
        auto* frame = dynamic_cast<LTStyledTextFrame*>(end.frame);
        if (frame && end.size > 0 && isWhite(words[end.at + end.size - 1])) {
            hidden = std::min(text.endingWhite(end.at + end.size), frame->width());
            frame->setWidth(frame->width() - hidden);
        }
    }

    // Placed in the order the levels give them, from the line's start: its
    // left edge, or its right edge for a right-to-left paragraph. A run of
    // the other direction keeps the room before it on its other side.
    levels_.clear();
    CGFloat content = 0;
    for (const Run& run : cut_) {
        levels_.push_back(run.level);
        content += run.gap + run.frame->width();
    }
    visualOrder(levels_, order_);
    CGFloat x = base ? std::max(line.left, line.right - content) : line.left;
    place_.resize(cut_.size());
    for (size_t v = 0; v < order_.size(); ++v) {
        Run& run = cut_[order_[v]];
        place_[order_[v]] = v;
        const bool odd = run.level % 2 != 0;
        if (!odd) x += run.gap;
        run.frame->setX(x);
        x += run.frame->width();
        if (odd) x += run.gap;
        if (auto* frame = dynamic_cast<LTStyledTextFrame*>(run.frame))
            frame->setOrdered(odd, text.joinsBefore(run.at), text.joinsAfter(run.at + run.size),
                              order_[v] + 1 == cut_.size() ? hidden : 0);
    }

    setOnOneBaseline(text);

    // Inline frames round their runs, the innermost first: where a frame's
    // runs no longer stand side by side, it is cut into pieces that do.
    std::stable_sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.depth > b.depth; });
    for (const Piece& piece : pieces_) cutIntoPieces(piece, last);
}

void BidiParagraph::setOnOneBaseline(const ParagraphText& text) {
    // Each run is drawn alone, on the baseline its own letters' faces give
    // it in its line height: a Hebrew or Arabic face reaches higher than
    // the interface font's Latin and digits, whose baseline would stand
    // some two points above the Hebrew beside them. Pango sets a whole
    // line on one baseline, that of the reach of all its runs: each run
    // is drawn moved to it. Runs of another line height (a larger font
    // beside) keep theirs, which the layout aligns by their fonts.
    extents_.clear();
    if (cut_.size() < 2) return; // a run alone stands on its own baseline
    struct Reach {
        CGFloat lineHeight;
        RunExtent extent;
    };
    std::vector<Reach> reaches;
    auto reachOf = [&](CGFloat lineHeight) {
        auto same = std::find_if(reaches.begin(), reaches.end(), [&](const Reach& r) { return r.lineHeight == lineHeight; });
        return same == reaches.end() ? &reaches.emplace_back(Reach{lineHeight, {}}) : &*same;
    };
    for (const Run& run : cut_) {
        auto* frame = dynamic_cast<LTStyledTextFrame*>(run.frame);
        extents_.push_back(frame && frame->font() ? text.extent(run.at, run.at + run.size) : RunExtent{});
        if (frame && frame->font()) reachOf(frame->font()->lineHeight())->extent |= extents_.back();
    }
    for (size_t r = 0; r < cut_.size(); ++r) {
        auto* frame = dynamic_cast<LTStyledTextFrame*>(cut_[r].frame);
        if (!frame || !frame->font() || extents_[r].ascent + extents_[r].descent == 0) continue;
        const RunExtent line = reachOf(frame->font()->lineHeight())->extent;
        frame->setBaselineShift(runBaseline(line, frame->font()) - runBaseline(extents_[r], frame->font()));
    }
}

void BidiParagraph::cutIntoPieces(const Piece& piece, Ref<LTStyledFrame>& last) {
    std::vector<size_t> members;
    for (size_t i = 0; i < cut_.size(); ++i)
        if (encloses(cut_[i], piece.frame)) members.push_back(i);
    if (members.empty()) return;
    std::sort(members.begin(), members.end(), [&](size_t a, size_t b) { return place_[a] < place_[b]; });
    std::vector<std::vector<size_t>> groups{{members.front()}};
    for (size_t k = 1; k < members.size(); ++k) {
        if (place_[members[k]] != place_[members[k - 1]] + 1) groups.emplace_back();
        groups.back().push_back(members[k]);
    }
    auto bound = [&](LTStyledInlineFrame& frame, const std::vector<size_t>& group) {
        CGFloat left = cut_[group.front()].frame->x(), right = left;
        for (size_t i : group) {
            left = std::min(left, cut_[i].frame->x());
            right = std::max(right, cut_[i].frame->x() + cut_[i].frame->width());
        }
        frame.setX(left - piece.before);
        frame.setWidth(right - left + piece.before + piece.after);
    };
    if (groups.size() == 1) {
        bound(*piece.frame, groups.front());
        return;
    }

    // Each child goes with the group its runs are in (one that has none
    // with the child before it), in the order they were.
    std::unordered_map<const LTStyledFrame*, size_t> groupOf;
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t i : groups[g]) groupOf[cut_[i].frame] = g;
    std::vector<Ref<LTStyledFrame>> children;
    for (Ref<LTStyledFrame> child = piece.frame->firstChildFrame(); child; child = child->nextFrame())
        children.push_back(child);
    std::vector<std::vector<Ref<LTStyledFrame>>> chains(groups.size());
    std::vector<size_t> appearance;
    std::optional<size_t> group;
    for (const Ref<LTStyledFrame>& child : children)
        if ((group = firstKnown(*child, groupOf))) break;
    for (const Ref<LTStyledFrame>& child : children) {
        if (auto known = firstKnown(*child, groupOf)) group = known;
        chains[*group].push_back(child);
        if (std::find(appearance.begin(), appearance.end(), *group) == appearance.end()) appearance.push_back(*group);
    }

    Ref<LTStyledInlineFrame> first = piece.frame->self<LTStyledInlineFrame>();
    const Ref<LTStyledFrame> after = first->nextFrame();
    const Ref<LTStyledInlineFrame> nextPiece = first->inlineNextFrame();
    Ref<LTStyledInlineFrame> previous;
    for (size_t g : appearance) {
        Ref<LTStyledInlineFrame> cut = previous ? make<LTStyledInlineFrame>(first->element()) : first;
        if (previous) {
            cut->setStyle(first->style());
            cut->setParentFrame(first->parentFrame());
            cut->setBounds(first->bounds());
            previous->setNextFrame(cut);
            previous->setInlineNextFrame(cut);
            cut->setInlinePreviousFrame(previous);
        }
        std::vector<Ref<LTStyledFrame>>& chain = chains[g];
        for (size_t i = 0; i < chain.size(); ++i) {
            chain[i]->setNextFrame(i + 1 < chain.size() ? chain[i + 1] : nullptr);
            if (auto box = std::dynamic_pointer_cast<LTStyledBoxFrame>(chain[i])) box->setParentFrame(cut);
        }
        cut->setFirstChildFrame(chain.empty() ? nullptr : chain.front());
        bound(*cut, groups[g]);
        previous = cut;
    }
    previous->setNextFrame(after);
    previous->setInlineNextFrame(nextPiece);
    if (nextPiece) nextPiece->setInlinePreviousFrame(previous);
    if (last.get() == first.get()) last = previous;
}

} // namespace zd::detail
