// CHLegendEntry: one line of a legend, a plot's legend entry at an index.
//
// The title is the plot's, asked anew each time; the layout gives the
// entry its grid row and column. The plot is not owned.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zd {

class CGContext;
class CHPlot;
class CHTextStyle;

class CHLegendEntry : public Object, public NSCoding {
public:
    Ref<CHPlot> plot() const { return plot_.lock(); }
    void setPlot(const Ref<CHPlot>& plot) { plot_ = plot; }
    std::size_t index() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }
    std::size_t row() const { return row_; }
    void setRow(std::size_t row) { row_ = row; }
    std::size_t column() const { return column_; }
    void setColumn(std::size_t column) { column_ = column; }
    const Ref<CHTextStyle>& textStyle() const { return textStyle_; }
    void setTextStyle(const Ref<CHTextStyle>& style) { textStyle_ = style; }

    std::optional<std::string> title() const;
    // (0, 0) without a title or a style.
    CGSize titleSize() const;
    // Centred vertically in the rectangle (y pointing up).
    void drawTitleInRect(CGRect rect, CGContext& context) const;

    std::string classForCoder() const override { return "CHLegendEntry"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Weak<CHPlot> plot_;
    std::size_t index_ = 0;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    Ref<CHTextStyle> textStyle_;
};

} // namespace zd
