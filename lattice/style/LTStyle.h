// LTStyle: one link of a style chain, the way every box, bar and button is
// painted and measured.
//
// A chain is a singly linked list of small links, each doing one thing
// (fill, border, shadow, inset, shape, text, image) and handing the same
// LTStyleContext on to the next, so a link paints under everything after it
// and sees the geometry left by everything before it. The same chain
// answers how big its element must be (addToSize) and how far its content
// is inset (addToInsets). A link owns the rest of the chain. Chains are
// written outermost link first, each constructor taking the rest of the
// chain as its last argument:
//
//     LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(8),
//         LTSolidFillStyle::styleWithColor(UIColor::whiteColor(), nullptr));
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zd {

class CGGradient;
class LTPartStyle;
class LTStyleContext;
class UIColor;
class UIImage;

// What a chain asks its owner for. Every answer is optional: the defaults
// say "not answered".
class LTStyleDelegate {
public:
    virtual ~LTStyleDelegate() = default;
    // The text a text style draws; nullopt when the owner has none.
    virtual std::optional<std::string> textForLayerWithStyle(class LTStyle& style);
    // The image an image style draws when it has none of its own.
    virtual Ref<UIImage> imageForLayerWithStyle(class LTStyle& style);
    // Draws the owner's content at this point of the chain; false when the
    // owner does not draw here.
    virtual bool drawLayerWithStyle(LTStyleContext& context, class LTStyle& style);
};

class LTStyle : public Object {
public:
    explicit LTStyle(Ref<LTStyle> next = nullptr) : next_(std::move(next)) {}

    const Ref<LTStyle>& next() const { return next_; }
    void setNext(Ref<LTStyle> next) { next_ = std::move(next); }
    // Sets the next link and answers this one, for appending while building.
    Ref<LTStyle> next(Ref<LTStyle> next);

    virtual void draw(LTStyleContext& context);
    virtual UIEdgeInsets addToInsets(UIEdgeInsets insets, CGSize size);
    virtual CGSize addToSize(CGSize size, LTStyleContext& context);

    // Appends the link at the end of the chain.
    void addStyle(Ref<LTStyle> style);

    // This link or the first after it that is a T.
    template <typename T> Ref<T> firstStyleOfClass() {
        for (LTStyle* link = this; link; link = link->next_.get())
            if (auto match = std::dynamic_pointer_cast<T>(link->self<LTStyle>())) return match;
        return nullptr;
    }
    // The first part of that name from this link on.
    Ref<LTPartStyle> styleForPart(std::string_view name);

    // A gradient of the colours in the colour space drawing uses; grey
    // colours become equal red, green and blue. No locations spread the
    // stops evenly.
    static Ref<CGGradient> newGradientWithColors(std::span<const Ref<UIColor>> colors,
                                                 std::span<const CGFloat> locations = {});

protected:
    // Passes the context on, when there is a next link.
    void drawNext(LTStyleContext& context) {
        if (next_) next_->draw(context);
    }

private:
    Ref<LTStyle> next_;
};

} // namespace zd
