// LTTableHeaderView: the plain-table section header drawn with the style
// sheet's "tableHeader" style and header colours.
#pragma once

#include "lattice/views/LTView.h"

namespace zd {

class UILabel;

class LTTableHeaderView : public LTView {
public:
    explicit LTTableHeaderView(const std::string& title);
    const Ref<UILabel>& label() const { return label_; }
    void layoutSubviews() override;

private:
    Ref<UILabel> label_;
};

} // namespace zd
