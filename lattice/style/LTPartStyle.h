// LTPartStyle and LTContentStyle: links that route rather than paint.
//
// A part carries a named sub-chain inside a chain without drawing it; the
// owner finds it with styleForPart() and draws it when it chooses (a button
// draws its image part this way). A content link marks where in the chain
// the owner paints its own content.
#pragma once

#include "lattice/style/LTStyle.h"

namespace zd {

class LTPartStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTPartStyle> styleWithName(std::string name, Ref<LTStyle> style, Ref<LTStyle> next);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const Ref<LTStyle>& style() const { return style_; }
    void setStyle(Ref<LTStyle> style) { style_ = std::move(style); }

    // Draws the sub-chain.
    void drawPart(LTStyleContext& context);

private:
    std::string name_;
    Ref<LTStyle> style_;
};

class LTContentStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTContentStyle> styleWithNext(Ref<LTStyle> next);

    void draw(LTStyleContext& context) override;
};

} // namespace zd
