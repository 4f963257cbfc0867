// LTTableActivityItemCell: a row saying that something is under way, a
// grey spinner beside the item's text, filling the row.
#pragma once

#include "lattice/tables/LTTableViewCell.h"

namespace zd {

class LTActivityLabel;
class LTTableActivityItem;

class LTTableActivityItemCell : public LTTableViewCell {
public:
    LTTableActivityItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                            const std::string& reuseIdentifier = {});
    const Ref<LTActivityLabel>& activityLabel() const { return activityLabel_; }
    Ref<Object> object() const override;
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

private:
    Ref<LTTableActivityItem> item_;
    Ref<LTActivityLabel> activityLabel_;
};

} // namespace zd
