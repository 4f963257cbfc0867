/*
 * Carries drawing and measuring down a style chain, and holds the links that ask the owner to draw
 * or keep a named chain of their own. A plain link adds nothing: each call passes to the next
 * link, and at the end of the chain the running value comes back. One context travels along, so
 * what a link changes there is seen by those after it.
 */
#include "lattice/style/LTStyle.h"

#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/UIColor.h"

#include <vector>

namespace zd {

std::optional<std::string> LTStyleDelegate::textForLayerWithStyle(LTStyle&) { return std::nullopt; }
Ref<UIImage> LTStyleDelegate::imageForLayerWithStyle(LTStyle&) { return nullptr; }
bool LTStyleDelegate::drawLayerWithStyle(LTStyleContext&, LTStyle&) { return false; }

Ref<LTStyle> LTStyle::next(Ref<LTStyle> next) {
    next_ = std::move(next);
    return self<LTStyle>();
}

void LTStyle::draw(LTStyleContext& context) { drawNext(context); }

UIEdgeInsets LTStyle::addToInsets(UIEdgeInsets insets, CGSize size) {
    return next_ ? next_->addToInsets(insets, size) : insets;
}

CGSize LTStyle::addToSize(CGSize size, LTStyleContext& context) {
    return next_ ? next_->addToSize(size, context) : size;
}

// The added link brings its own followers with it. Adding one already in the chain would close a
// loop, and walks to the end would never stop.
void LTStyle::addStyle(Ref<LTStyle> style) {
    LTStyle* last = this;
    while (last->next_) last = last->next_.get();
    last->next_ = std::move(style);
}

// Follows next links only, without looking inside a part's own style; of two parts with one name
// the first wins.
Ref<LTPartStyle> LTStyle::styleForPart(std::string_view name) {
    for (LTStyle* link = this; link; link = link->next_.get())
        if (auto* part = dynamic_cast<LTPartStyle*>(link); part && part->name() == name)
            return part->self<LTPartStyle>();
    return nullptr;
}

Ref<CGGradient> LTStyle::newGradientWithColors(std::span<const Ref<UIColor>> colors,
                                               std::span<const CGFloat> locations) {
    std::vector<CGFloat> components;
    components.reserve(colors.size() * 4);
    for (const Ref<UIColor>& color : colors) {
        if (!color) {
            // A missing colour is a transparent stop, not a hole in the ramp.
            components.insert(components.end(), {0, 0, 0, 0});
            continue;
        }
        const CGColor& c = color->CGColor();
        const CGFloat* v = c.components();
        // Four components are copied as they are; two are grey and alpha, so grey 0.5 at alpha 1
        // becomes 0.5, 0.5, 0.5, 1.
        if (c.numberOfComponents() == 4)
            components.insert(components.end(), {v[0], v[1], v[2], v[3]});
        else if (c.numberOfComponents() == 2)
            components.insert(components.end(), {v[0], v[0], v[0], v[1]});
        else
            components.insert(components.end(), {0, 0, 0, 0});
    }
    // Each colour needs its own location: three colours with two locations lose the locations and
    // spread evenly.
    if (!locations.empty() && locations.size() != colors.size()) locations = {};
    return CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(), components, locations,
                                                 colors.size());
}

const Ref<LTShape>& LTStyleContext::shape() {
    if (!shape_) shape_ = LTRectangleShape::shape();
    return shape_;
}

Ref<LTPartStyle> LTPartStyle::styleWithName(std::string name, Ref<LTStyle> style, Ref<LTStyle> next) {
    auto part = make<LTPartStyle>(std::move(next));
    part->setName(std::move(name));
    part->setStyle(std::move(style));
    return part;
}

// Draws the part's own chain, not the links that follow the part.
void LTPartStyle::drawPart(LTStyleContext& context) {
    if (style_) style_->draw(context);
}

Ref<LTContentStyle> LTContentStyle::styleWithNext(Ref<LTStyle> next) { return make<LTContentStyle>(std::move(next)); }

void LTContentStyle::draw(LTStyleContext& context) {
    // The flag is raised here but not lowered, so a refusal leaves an earlier yes standing; later
    // links draw either way.
    if (Ref<LTStyleDelegate> delegate = context.delegate(); delegate && delegate->drawLayerWithStyle(context, *this))
        context.setDidDrawContent(true);
    drawNext(context);
}

} // namespace zd
