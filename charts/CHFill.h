// CHFill: what the inside of a shape is painted with.
//
// A fill is a flat colour, a gradient or an image; callers only see CHFill
// and its two drawing operations, and the three kinds archive under the
// CHFill name, which picks the kind from the keys it finds. A plain CHFill
// paints nothing.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class CGContext;
class CHColor;
class CHGradient;
class CHImage;

class CHFill : public Object, public NSCoding {
public:
    static Ref<CHFill> fillWithColor(Ref<CHColor> color);
    static Ref<CHFill> fillWithGradient(Ref<CHGradient> gradient);
    static Ref<CHFill> fillWithImage(Ref<CHImage> image);
    static Ref<CHFill> initWithCoder(NSCoder& coder);

    virtual void fillRect(CGRect rect, CGContext& context) const;
    // Paints the inside of the context's current path, which it consumes.
    virtual void fillPathInContext(CGContext& context) const;
    // nullptr for the plain fill.
    virtual Ref<CHFill> copy() const;

    std::string classForCoder() const override { return "CHFill"; }
    void encodeWithCoder(NSCoder& coder) const override;
};

class CHFillColor final : public CHFill {
public:
    explicit CHFillColor(Ref<CHColor> color) : fillColor_(std::move(color)) {}
    const Ref<CHColor>& fillColor() const { return fillColor_; }
    void setFillColor(const Ref<CHColor>& color);
    void fillRect(CGRect rect, CGContext& context) const override;
    void fillPathInContext(CGContext& context) const override;
    Ref<CHFill> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    Ref<CHColor> fillColor_;
};

class CHFillGradient final : public CHFill {
public:
    explicit CHFillGradient(Ref<CHGradient> gradient) : fillGradient_(std::move(gradient)) {}
    const Ref<CHGradient>& fillGradient() const { return fillGradient_; }
    void setFillGradient(const Ref<CHGradient>& gradient);
    void fillRect(CGRect rect, CGContext& context) const override;
    void fillPathInContext(CGContext& context) const override;
    Ref<CHFill> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    Ref<CHGradient> fillGradient_;
};

class CHFillImage final : public CHFill {
public:
    explicit CHFillImage(Ref<CHImage> image) : fillImage_(std::move(image)) {}
    const Ref<CHImage>& fillImage() const { return fillImage_; }
    void setFillImage(const Ref<CHImage>& image);
    void fillRect(CGRect rect, CGContext& context) const override;
    void fillPathInContext(CGContext& context) const override;
    Ref<CHFill> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    Ref<CHImage> fillImage_;
};

} // namespace zd
