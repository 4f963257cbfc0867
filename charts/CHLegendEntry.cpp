/*
 * Gives a legend entry its title, measures and draws that title, and archives the entry. The text
 * comes from the plot on each call, so measuring and drawing both follow the plot's current title.
 * When the plot is gone, or no title or style is set, the size is zero and nothing is drawn.
 */
#include "charts/CHLegendEntry.h"

#include "charts/CHPlot.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "platform/graphics/CGContext.h"

namespace zd {

namespace {
const bool registered = [] {
    NSCoder::registerClass("CHLegendEntry", [](NSCoder& coder) -> Ref<Object> {
        auto entry = make<CHLegendEntry>();
        // The coder learns of the entry while it is still empty, before decodeProperties reads the
        // objects it refers to.
        coder.noteDecodingObject(entry);
        entry->decodeProperties(coder);
        return entry;
    });
    return true;
}();
} // namespace

std::optional<std::string> CHLegendEntry::title() const {
    Ref<CHPlot> owner = plot();
    return owner ? owner->titleForLegendEntryAtIndex(index_) : std::nullopt;
}

CGSize CHLegendEntry::titleSize() const {
    std::optional<std::string> text = title();
    if (!text || !textStyle_) return CGSizeZero;
    return CHTextLayer::measureText(*text, *textStyle_);
}

void CHLegendEntry::drawTitleInRect(CGRect rect, CGContext& context) const {
    std::optional<std::string> text = title();
    if (!text || !textStyle_) return;
    context.saveGState();
    // Text is set with y pointing down: flip within the rectangle.
    context.translateCTM(0, rect.origin.y);
    context.scaleCTM(1, -1);
    // Together the three steps map y to origin.y + maxY - y: for a rectangle from 10 to 30, 10
    // becomes 30 and 30 becomes 10, so the rectangle lands on itself, mirrored.
    context.translateCTM(0, -CGRectGetMaxY(rect));
    CGSize size = titleSize();
    // A title 12 high in a rectangle 20 high is inset by 4 at top and bottom; a taller title keeps
    // the full rectangle.
    if (size.height < rect.size.height) rect = CGRectInset(rect, 0, (rect.size.height - size.height) / 2);
    drawInRect(*text, rect, *textStyle_, context.self<CGContext>());
    context.restoreGState();
}

void CHLegendEntry::encodeWithCoder(NSCoder& coder) const {
    (void)registered;
    // Conditional, because the entry does not own its plot: the reference is kept only if
    // something else archives the plot itself.
    coder.encodeConditionalObject(plot_.lock(), "CHLegendEntry.plot");
    coder.encodeInteger(static_cast<std::int64_t>(index_), "CHLegendEntry.index");
    coder.encodeInteger(static_cast<std::int64_t>(row_), "CHLegendEntry.row");
    coder.encodeInteger(static_cast<std::int64_t>(column_), "CHLegendEntry.column");
    coder.encodeObject(textStyle_, "CHLegendEntry.textStyle");
}

void CHLegendEntry::decodeProperties(NSCoder& coder) {
    // Held weakly, so the decoded plot lasts only while another object keeps it.
    plot_ = coder.decodeObjectOfClass<CHPlot>("CHLegendEntry.plot");
    index_ = static_cast<std::size_t>(coder.decodeInteger("CHLegendEntry.index"));
    row_ = static_cast<std::size_t>(coder.decodeInteger("CHLegendEntry.row"));
    column_ = static_cast<std::size_t>(coder.decodeInteger("CHLegendEntry.column"));
    textStyle_ = coder.decodeObjectOfClass<CHTextStyle>("CHLegendEntry.textStyle");
}

} // namespace zd
