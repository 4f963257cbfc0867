// CHGridLines: the layer of one axis's major or minor grid lines, for an
// axis that draws them apart from the other axes (separateLayers). It lives
// in the plot area's grid line group of its kind and asks its axis (not
// owned) for the lines.
#pragma once

#include "charts/CHLayer.h"

namespace zd {

class CHAxis;

class CHGridLines : public CHLayer {
public:
    explicit CHGridLines(CGRect frame = {});

    Ref<CHAxis> axis() const { return axis_.lock(); }
    void setAxis(const Ref<CHAxis>& axis);
    bool major() const { return major_; }
    void setMajor(bool major) { major_ = major; }

    void renderAsVectorInContext(CGContext& context) override;

    std::string classForCoder() const override { return "CHGridLines"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Weak<CHAxis> axis_;
    bool major_ = false;
};

} // namespace zd
