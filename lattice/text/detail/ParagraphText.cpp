#include "lattice/text/detail/ParagraphText.h"

#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/detail/TextMeasurement.h"
#include "platform/graphics/HardBreak.h"

#include <algorithm>
#include <cmath>

namespace zd::detail {

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t'; }

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Visits the nodes of the paragraph that starts at `at` with their text:
// it, the nodes after it, into inline elements and out of them, up to a
// block (a line break, a quote) or the end of the block it is in; a
// picture is one neutral character. Nodes `apart` answers for are passed
// over. Stops early when `visit` answers false.
template <typename Apart, typename Visit> void visitParagraph(const LTStyledNode* at, Apart&& apart, Visit&& visit) {
    while (at) {
        if (auto* words = dynamic_cast<const LTStyledTextNode*>(at)) {
            if (!visit(*at, std::string_view(words->text()))) return;
        } else if (dynamic_cast<const LTStyledImageNode*>(at)) {
            if (!apart(*at) && !visit(*at, ParagraphText::kPicture)) return;
        } else if (dynamic_cast<const LTStyledBlock*>(at)) {
            return;
        } else if (auto* element = dynamic_cast<const LTStyledElement*>(at);
                   element && element->firstChild() && !apart(*at)) {
            at = element->firstChild().get();
            continue;
        }
        while (at && !at->nextSibling()) {
            Ref<LTStyledElement> parent = at->parentNode();
            if (!parent || dynamic_cast<LTStyledBlock*>(parent.get())) return;
            at = parent.get();
        }
        if (at) at = at->nextSibling().get();
    }
}

} // namespace

// ---- Reading ahead

bool ParagraphText::mayBeOrdered(const LTStyledNode& node) {
    bool mayBe = false;
    visitParagraph(&node, [](const LTStyledNode&) { return false; },
                   [&](const LTStyledNode&, std::string_view text) { return !(mayBe = mayHaveRightToLeft(text)); });
    return mayBe;
}

bool ParagraphText::read(const LTStyledNode& node, const IsApart& apart) {
    text_.clear();
    hardBreaks_.clear();
    nodes_.clear();
    nextNode_ = 0;
    pieces_.clear();
    keptTo_ = 0;
    tabStop_ = 0;
    readOn(node, apart);
    return direction_.setsRightToLeft;
}

void ParagraphText::readOn(const LTStyledNode& node, const IsApart& apart) {
    const size_t from = text_.size();
    visitParagraph(&node, apart, [&](const LTStyledNode& at, std::string_view text) {
        nodes_.push_back({&at, text_.size()});
        text_.append(text);
        return true;
    });
    // Where its lines end whatever their width, noted before the text is
    // made what the algorithm reads, which turns them into spaces.
    hardBreaks_.erase(std::lower_bound(hardBreaks_.begin(), hardBreaks_.end(), from), hardBreaks_.end());
    for (BreakPlace found = nextHardBreak(text_, from, /*insideParagraphs=*/true); found.found();
         found = nextHardBreak(text_, found.next, /*insideParagraphs=*/true))
        hardBreaks_.push_back(found.at);
    direction_ = readParagraph(text_, levels_);
    breaks_.reset(text_);
}

size_t ParagraphText::take(const LTStyledNode& node, const IsApart& apart) {
    if (nextNode_ >= nodes_.size() || nodes_[nextNode_].node != &node) {
        if (nextNode_ < nodes_.size()) {
            text_.resize(nodes_[nextNode_].at);
            nodes_.resize(nextNode_);
        }
        readOn(node, apart);
        if (nextNode_ >= nodes_.size() || nodes_[nextNode_].node != &node) return std::string::npos;
    }
    return nodes_[nextNode_++].at;
}

// ---- Lines

std::string_view ParagraphText::pieceBefore(size_t at, size_t nodeFrom) const {
    if (pieces_.empty() || pieces_.back().to != at || pieces_.back().from < nodeFrom) return {};
    const std::string_view piece = std::string_view(text_).substr(pieces_.back().from, at - pieces_.back().from);
    return piece == "\t" ? std::string_view() : piece;
}

std::string_view ParagraphText::wordAfter(size_t at, size_t nodeTo) const {
    size_t end = at;
    while (end < nodeTo && !isWhite(text_[end])) ++end;
    return std::string_view(text_).substr(at, end - at);
}

std::string_view ParagraphText::letterBefore(size_t at) const {
    if (at == 0 || isWhite(text_[at - 1])) return {};
    size_t start = at - 1;
    while (start > 0 && isContinuation(text_[start])) --start;
    return std::string_view(text_).substr(start, at - start);
}

std::string_view ParagraphText::letterAt(size_t at) const {
    if (at >= text_.size() || isWhite(text_[at])) return {};
    size_t end = at + 1;
    while (end < text_.size() && isContinuation(text_[end])) ++end;
    return std::string_view(text_).substr(at, end - at);
}

ParagraphText::Measure ParagraphText::measure(size_t from, size_t to, size_t nodeFrom, size_t nodeTo,
                                              const Ref<UIFont>& font, CGFloat lineX) {
    pieces_.resize(keptTo_);
    // Pango's tab stops, eight spaces apart in the font the paragraph
    // starts in.
    if (tabStop_ == 0) tabStop_ = 8 * measureRun(" ", font);
    Measure measured;
    for (size_t at = from; at < to;) {
        // A piece: a tab alone, or one level up to the end of a word's spaces.
        const std::uint8_t level = levels_[at];
        size_t end = at + 1;
        if (text_[at] != '\t') {
            end = at;
            while (end < to && levels_[end] == level && !isWhite(text_[end])) ++end;
            while (end < to && levels_[end] == level && text_[end] == ' ') ++end;
        }
        Piece piece{std::uint32_t(at), std::uint32_t(end)};
        if (text_[at] == '\t')
            piece.advance = piece.white = float(tabAdvance(lineX + measured.advance));
        else if (isWhite(text_[at])) // spaces of a level unlike the word's before them
            piece.advance = piece.white = float(measureWhite(at, end, nodeTo, font));
        else
            measureLetters(piece, nodeFrom, nodeTo, font);
        measured.advance += piece.advance;
        pieces_.push_back(piece);
        at = end;
    }
    // As Pango fits a line: all of it but the white space it ends with,
    // which may pass the line's edge.
    measured.reach = measured.advance - (pieces_.size() > keptTo_ ? endingWhiteOf(pieces_.back()) : 0);
    return measured;
}

CGFloat ParagraphText::measureWhite(size_t from, size_t to, size_t nodeTo, const Ref<UIFont>& font) const {
    // White space that starts a run of its level is set in the font the
    // letters after it take there, when it goes with them.
    const std::string_view text = text_;
    size_t after = to;
    while (after < nodeTo && !isWhite(text[after]) && levels_[after] == levels_[from]) ++after;
    if (after > to && whiteSpaceGoesWith(letterBefore(from), letterAt(to)))
        return measureRun(text.substr(from, after - from), font) - measureRun(text.substr(to, after - to), font);
    return measureRun(text.substr(from, to - from), font);
}

void ParagraphText::measureLetters(Piece& piece, size_t nodeFrom, size_t nodeTo, const Ref<UIFont>& font) const {
    const std::string_view text = text_;
    const size_t from = piece.from, to = piece.to;
    const std::string_view part = text.substr(from, to - from);
    WordWidth word = measureWord(part, font);
    // Punctuation or digits alone take the font of the letters before them
    // (after them at the node's start), in whose script Pango sets them:
    // measured with those letters.
    if (hasNoScriptOfItsOwn(part)) {
        if (const std::string_view before = pieceBefore(from, nodeFrom); !before.empty()) {
            const WordWidth with = measureWord(text.substr(from - before.size(), to - from + before.size()), font);
            const CGFloat alone = measureRun(before, font);
            word = {with.advance - alone, with.reach - alone, word.extent};
        } else if (const std::string_view after = wordAfter(to, nodeTo); !after.empty()) {
            const CGFloat with = measureRun(text.substr(from, to - from + after.size()), font) - measureRun(after, font);
            word = {with, word.reach + with - word.advance, word.extent};
        }
    }
    // A piece that touches another node's letters is shaped with them
    // beside it, as Pango shapes an item among others.
    const std::string_view before = from == nodeFrom ? letterBefore(from) : std::string_view();
    const std::string_view after = to == nodeTo && !isWhite(part.back()) ? letterAt(to) : std::string_view();
    if (!before.empty() || !after.empty()) {
        const RunShape shape = measureRunBetween(before, part, after, font);
        word = {shape.width, word.reach + shape.width - word.advance, word.extent};
        piece.joinsBefore = shape.joinsBefore;
        piece.joinsAfter = shape.joinsAfter;
    }
    piece.advance = float(word.advance);
    piece.white = float(word.advance - word.reach);
    piece.ascent = float(word.extent.ascent);
    piece.descent = float(word.extent.descent);
}

CGFloat ParagraphText::tabAdvance(CGFloat x) const {
    // To the first tab stop a space past where the line has come to, as
    // Pango counts it from the line's start.
    return tabStop_ > 0 ? std::ceil((x + tabStop_ / 8) / tabStop_) * tabStop_ - x : 0;
}

size_t ParagraphText::hardBreakFrom(size_t from) const {
    const auto found = std::lower_bound(hardBreaks_.begin(), hardBreaks_.end(), from);
    return found == hardBreaks_.end() ? text_.size() : *found;
}

CGFloat ParagraphText::reachUntilBreak(size_t from, const Ref<UIFont>& font) {
    if (from >= text_.size() || breaks_.before(from)) return 0;
    // A hard break ends the line whatever follows it.
    const size_t to = std::min(breaks_.next(from), hardBreakFrom(from));
    const std::string_view stretch = std::string_view(text_).substr(from, to - from);
    const WordWidth width = measureWord(stretch, font);
    size_t spaces = 0;
    while (spaces < stretch.size() && isWhite(stretch[stretch.size() - 1 - spaces])) ++spaces;
    return spaces ? width.advance - (width.advance - width.reach) / CGFloat(spaces) : width.advance;
}

// ---- What the runs set on the lines took

std::vector<ParagraphText::Piece>::const_iterator ParagraphText::keptFrom(size_t at) const {
    const auto end = pieces_.begin() + std::ptrdiff_t(keptTo_);
    return std::partition_point(pieces_.begin(), end, [&](const Piece& piece) { return piece.to <= at; });
}

CGFloat ParagraphText::width(size_t from, size_t to) const {
    CGFloat width = 0;
    const auto end = pieces_.begin() + std::ptrdiff_t(keptTo_);
    for (auto piece = keptFrom(from); piece != end && piece->from < to; ++piece) width += piece->advance;
    return width;
}

RunExtent ParagraphText::extent(size_t from, size_t to) const {
    RunExtent reach;
    const auto end = pieces_.begin() + std::ptrdiff_t(keptTo_);
    for (auto piece = keptFrom(from); piece != end && piece->from < to; ++piece)
        reach |= RunExtent{piece->ascent, piece->descent};
    return reach;
}

bool ParagraphText::joinsBefore(size_t at) const {
    const auto piece = keptFrom(at);
    return piece != pieces_.begin() + std::ptrdiff_t(keptTo_) && piece->from == at && piece->joinsBefore;
}

CGFloat ParagraphText::endingWhiteOf(const Piece& piece) const {
    size_t spaces = 0;
    while (spaces < piece.to - piece.from && isWhite(text_[piece.to - 1 - spaces])) ++spaces;
    return spaces ? piece.white / CGFloat(spaces) : 0;
}

CGFloat ParagraphText::endingWhite(size_t at) const {
    if (at == 0) return 0;
    const auto piece = keptFrom(at - 1);
    if (piece == pieces_.begin() + std::ptrdiff_t(keptTo_) || piece->to != at) return 0;
    return endingWhiteOf(*piece);
}

bool ParagraphText::joinsAfter(size_t at) const {
    if (at == 0) return false;
    const auto piece = keptFrom(at - 1);
    return piece != pieces_.begin() + std::ptrdiff_t(keptTo_) && piece->to == at && piece->joinsAfter;
}

} // namespace zd::detail
