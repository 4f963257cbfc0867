// CHColorSpace: the colour space every chart colour and gradient is made in.
//
// The library draws in one shared device RGB space (genericRGBSpace); the
// wrapper exists so that styles can hold and archive a space like any other
// chart value. Colour spaces are not archived: a decoded space is device RGB.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/CGColor.h"

namespace zd {

class CHColorSpace : public Object, public NSCoding {
public:
    static const Ref<CHColorSpace>& genericRGBSpace();
    static Ref<CHColorSpace> initWithCoder(NSCoder& coder);

    explicit CHColorSpace(CGColorSpace space) : space_(space) {}

    const CGColorSpace& cgColorSpace() const { return space_; }
    void setCGColorSpace(CGColorSpace space) { space_ = space; }

    std::string classForCoder() const override { return "CHColorSpace"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    CGColorSpace space_;
};

} // namespace zd
