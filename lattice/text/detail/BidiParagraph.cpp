#include "lattice/text/detail/BidiParagraph.h"

#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/detail/TextMeasurement.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextRuns.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zd::detail {

namespace {

// What a picture is among the paragraph's letters: a neutral character
// that takes the direction of the text around it.
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int inlineDepth(const LTStyledInlineFrame& frame) {
    int depth = 0;
    for (Ref<LTStyledInlineFrame> parent = frame.inlineParentFrame(); parent; parent = parent->inlineParentFrame()) ++depth;
    return depth;
}

// A text frame with the part of `frame`'s text from `from` on, placed
// after it in its chain; `frame` keeps the part before.
LTStyledTextFrame* cutText(LTStyledTextFrame& frame, size_t from, Ref<LTStyledFrame>& last) {
    const std::string whole = frame.text();
    auto rest = make<LTStyledTextFrame>(whole.substr(from), frame.node(), frame.element());
    rest->setFont(frame.font());
    rest->setBounds(CGRect{{frame.x(), frame.y()}, {measureRun(rest->text(), frame.font()), frame.height()}});
    frame.setText(whole.substr(0, from));
    frame.setWidth(measureRun(frame.text(), frame.font()));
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

void BidiParagraph::addRun(LTStyledFrame& frame, std::vector<LTStyledInlineFrame*> enclosing, CGFloat left,
                           CGFloat right) {
    if (current_.runs.empty()) current_.left = left;
    current_.right = right;
    current_.runs.push_back({&frame, std::move(enclosing)});
}

void BidiParagraph::endLine(CGFloat end) {
    if (current_.runs.empty()) return;
    current_.end = end;
    lines_.push_back(std::move(current_));
    current_ = {};
}

void BidiParagraph::finish(Ref<LTStyledFrame>& last) {
    if (!current_.runs.empty()) {
        const LTStyledFrame& end = *current_.runs.back().frame;
        endLine(end.x() + end.width());
    }
    // The paragraph's text as its runs hold it, a picture as one neutral
    // character.
    std::string text;
    std::vector<std::vector<size_t>> starts;
    for (Line& line : lines_) {
        std::vector<size_t>& lineStarts = starts.emplace_back();
        for (Run& run : line.runs) {
            lineStarts.push_back(text.size());
            if (auto* runText = dynamic_cast<LTStyledTextFrame*>(run.frame)) text += runText->text();
            else text += kObjectReplacement;
        }
    }
    const bool rightToLeft = startsRightToLeft(text);
    const std::vector<std::uint8_t> levels = embeddingLevels(text, rightToLeft);
    for (size_t i = 0; i < lines_.size(); ++i) orderLine(lines_[i], levels, starts[i], rightToLeft, last);
    lines_.clear();
}

void BidiParagraph::orderLine(Line& line, const std::vector<std::uint8_t>& levels, const std::vector<size_t>& starts,
                              bool rightToLeft, Ref<LTStyledFrame>& last) {
    const std::uint8_t base = rightToLeft ? 1 : 0;

    // The room the line left between its runs (an inline element's
    // padding, a picture's margin) goes with the run after it.
    CGFloat previousEnd = line.left;
    for (Run& run : line.runs) {
        run.gap = std::max<CGFloat>(0, run.frame->x() - previousEnd);
        previousEnd = std::max(previousEnd, run.frame->x() + run.frame->width());
    }

    // Inline frames keep the padding they had round their runs.
    struct Piece {
        LTStyledInlineFrame* frame;
        int depth;
        CGFloat before = 0, after = 0;
    };
    std::vector<Piece> pieces;
    for (const Run& run : line.runs)
        for (LTStyledInlineFrame* frame : run.enclosing)
            if (std::none_of(pieces.begin(), pieces.end(), [&](const Piece& piece) { return piece.frame == frame; }))
                pieces.push_back({frame, inlineDepth(*frame)});
    for (Piece& piece : pieces) {
        CGFloat left = 0, right = 0;
        bool any = false;
        for (const Run& run : line.runs) {
            if (std::find(run.enclosing.begin(), run.enclosing.end(), piece.frame) == run.enclosing.end()) continue;
            left = any ? std::min(left, run.frame->x()) : run.frame->x();
            right = any ? std::max(right, run.frame->x() + run.frame->width()) : run.frame->x() + run.frame->width();
            any = true;
        }
        piece.before = std::max<CGFloat>(0, left - piece.frame->x());
        piece.after = std::max<CGFloat>(0, piece.frame->x() + piece.frame->width() - right);
    }

    // Runs of one level each.
    std::vector<Run> runs;
    for (size_t r = 0; r < line.runs.size(); ++r) {
        Run run = line.runs[r];
        const size_t start = starts[r];
        auto* text = dynamic_cast<LTStyledTextFrame*>(run.frame);
        if (!text || text->text().empty()) {
            run.level = start < levels.size() ? levels[start] : base;
            runs.push_back(run);
            continue;
        }
        const size_t size = text->text().size();
        size_t from = 0;
        while (from < size) {
            size_t to = from + 1;
            while (to < size && levels[start + to] == levels[start + from]) ++to;
            run.level = levels[start + from];
            runs.push_back(run);
            if (to < size) {
                run.frame = cutText(*static_cast<LTStyledTextFrame*>(run.frame), to - from, last);
                run.gap = 0;
            }
            from = to;
        }
    }

    // White space at the end of the line takes the paragraph's level (rule
    // L1) and, as where the platform wraps a line, no room.
    for (size_t i = runs.size(); i-- > 0;) {
        auto* text = dynamic_cast<LTStyledTextFrame*>(runs[i].frame);
        if (!text) break;
        const std::string& words = text->text();
        size_t core = words.size();
        while (core > 0 && isSpace(words[core - 1])) --core;
        if (core == words.size()) break;
        if (core > 0) {
            Run space = runs[i];
            space.frame = cutText(*text, core, last);
            space.gap = 0;
            runs.insert(runs.begin() + std::ptrdiff_t(i) + 1, space);
            ++i;
        }
        runs[i].level = base;
        runs[i].frame->setWidth(0);
        if (core > 0) break;
    }

    // A run of one level in one font is what the platform shapes as one:
    // measured whole, a space that starts it takes the font it takes there.
    for (const Run& run : runs)
        if (auto* text = dynamic_cast<LTStyledTextFrame*>(run.frame); text && text->width() != 0)
            text->setWidth(measureRun(text->text(), text->font()));

    // Placed in the order the levels give them, from the line's start: its
    // left edge, or its right edge for a right-to-left paragraph. A run of
    // the other direction keeps the room before it on its other side.
    std::vector<std::uint8_t> runLevels;
    CGFloat content = 0;
    for (const Run& run : runs) {
        runLevels.push_back(run.level);
        content += run.gap + run.frame->width();
    }
    const std::vector<size_t> order = visualOrder(runLevels);
    CGFloat x = rightToLeft ? std::max(line.left, line.right - content) : line.left;
    std::vector<size_t> place(runs.size());
    for (size_t v = 0; v < order.size(); ++v) {
        Run& run = runs[order[v]];
        place[order[v]] = v;
        const bool odd = run.level % 2 != 0;
        if (!odd) x += run.gap;
        run.frame->setX(x);
        x += run.frame->width();
        if (odd) x += run.gap;
        if (auto* text = dynamic_cast<LTStyledTextFrame*>(run.frame)) text->setRightToLeft(odd);
    }

    // Inline frames round their runs, the innermost first: where a frame's
    // runs no longer stand side by side, it is cut into pieces that do.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.depth > b.depth; });
    for (const Piece& piece : pieces) {
        std::vector<size_t> members;
        for (size_t i = 0; i < runs.size(); ++i)
            if (std::find(runs[i].enclosing.begin(), runs[i].enclosing.end(), piece.frame) != runs[i].enclosing.end())
                members.push_back(i);
        if (members.empty()) continue;
        std::sort(members.begin(), members.end(), [&](size_t a, size_t b) { return place[a] < place[b]; });
        std::vector<std::vector<size_t>> groups{{members.front()}};
        for (size_t k = 1; k < members.size(); ++k) {
            if (place[members[k]] != place[members[k - 1]] + 1) groups.emplace_back();
            groups.back().push_back(members[k]);
        }
        auto bound = [&](LTStyledInlineFrame& frame, const std::vector<size_t>& group) {
            CGFloat left = runs[group.front()].frame->x(), right = left;
            for (size_t i : group) {
                left = std::min(left, runs[i].frame->x());
                right = std::max(right, runs[i].frame->x() + runs[i].frame->width());
            }
            frame.setX(left - piece.before);
            frame.setWidth(right - left + piece.before + piece.after);
        };
        if (groups.size() == 1) {
            bound(*piece.frame, groups.front());
            continue;
        }

        // Each child goes with the group its runs are in (one that has none
        // with the child before it), in the order they were.
        std::unordered_map<const LTStyledFrame*, size_t> groupOf;
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t i : groups[g]) groupOf[runs[i].frame] = g;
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
}

} // namespace zd::detail
