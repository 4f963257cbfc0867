// Layouts place a view's subviews and answer the size they need: the base
// moves nothing, a flow fills rows left to right and wraps, a grid makes
// equal columns. A styled view hands its subviews to its layout in its
// layout pass and takes the answer as its content size.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <vector>

namespace zd {

class UIView;

class LTLayout : public Object {
public:
    virtual CGSize layoutSubviews(const std::vector<Ref<UIView>>& subviews, UIView& view);
};

class LTFlowLayout : public LTLayout {
public:
    CGFloat padding() const { return padding_; }
    void setPadding(CGFloat padding) { padding_ = padding; }
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat spacing) { spacing_ = spacing; }

    // A subview that does not fit the row starts the next one, which lies
    // below the previous row by the wrapping subview's height.
    CGSize layoutSubviews(const std::vector<Ref<UIView>>& subviews, UIView& view) override;

private:
    CGFloat padding_ = 0, spacing_ = 0;
};

class LTGridLayout : public LTLayout {
public:
    // At least 1: fewer columns are taken as one.
    int columnCount() const { return columnCount_; }
    void setColumnCount(int count) { columnCount_ = count; }
    CGFloat padding() const { return padding_; }
    void setPadding(CGFloat padding) { padding_ = padding; }
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat spacing) { spacing_ = spacing; }

    // Each row starts one spacing below the previous (the first one below
    // the padding); cells are as high as their subview wants to be.
    CGSize layoutSubviews(const std::vector<Ref<UIView>>& subviews, UIView& view) override;

private:
    int columnCount_ = 1;
    CGFloat padding_ = 0, spacing_ = 0;
};

} // namespace zd
