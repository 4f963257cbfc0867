#include "platform/graphics/detail/LinePieces.h"

#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/detail/PreparedText.h"

#include <algorithm>

namespace zd::detail {

namespace {

// The beginnings of texts are kept, which boxes show and draw again; the
// rest of a long line, read through once to measure it, would only push
// them out of the cache.
constexpr size_t kKeptPrefixBytes = LayoutCache::kMaxTextBytes / 4;

// Where to end a piece that is not the line's last: after a space in its
// second half, else between two characters as the reader sees them.
size_t cutPlace(std::string_view piece) {
    const size_t space = piece.rfind(' ');
    if (space != std::string_view::npos && space + 1 > piece.size() / 2) return space + 1;
    size_t look = piece.size() > 64 ? piece.size() - 64 : 0;
    while (look < piece.size() && (static_cast<unsigned char>(piece[look]) & 0xC0) == 0x80) ++look;
    const std::vector<size_t> cuts = graphemeBoundaries(piece.substr(look));
    if (cuts.size() >= 3) return look + cuts[cuts.size() - 2];
    return look > 0 ? look : piece.size();
}

// Where the kMaxTabs-th tab of `piece` ends, or npos for fewer tabs.
size_t afterMostTabs(std::string_view piece) {
    size_t at = 0;
    for (size_t tabs = 0; (at = piece.find('\t', at)) != std::string_view::npos; ++at)
        if (++tabs == LinePieces::kMaxTabs) return at + 1;
    return std::string_view::npos;
}

} // namespace

bool LinePieces::setsQuickly(std::string_view line) {
    return size_t(std::count(line.begin(), line.end(), '\t')) <= kMaxTabs;
}

LinePieces::LinePieces(PreparedText& text, const UIFont& font, size_t from)
    : text_(text), font_(font), from_(from) {}

bool LinePieces::next() {
    if (done_) return false;
    x_ += width_;
    const std::string_view view = text_.read(from_, kPieceBytes);
    const bool final = text_.endsAt(from_ + view.size());
    const BreakPlace found = nextHardBreak(view, 0, /*insideParagraphs=*/true);
    const size_t breakAt = found.found() ? found.at : view.size();
    size_t end = breakAt;
    if (const size_t tabs = afterMostTabs(view.substr(0, breakAt)); tabs < breakAt) {
        // Cut at a tab stop (LinePieces.h).
        end = tabs;
    } else if (breakAt < view.size()) {
        following_ = from_ + found.next;
        done_ = true;
    } else if (final) {
        done_ = true;
    } else {
        end = cutPlace(view);
    }
    const std::string_view piece = view.substr(0, end);
    layout_ = layoutCache().layout(piece, font_, {}, /*keep=*/from_ < kKeptPrefixBytes);
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    width_ = pango_units_to_double(logical.width);
    height_ = std::max(height_, pango_units_to_double(logical.height));
    from_ += end;
    if (done_) lineEnd_ = from_;
    return true;
}

CGFloat LinePieces::lineWidth() {
    while (next()) {}
    return x_ + width_;
}

} // namespace zd::detail
