// LTTableHeaderDragRefreshView: the strip above a list's first row (or
// below its last) that a pull reveals: an arrow, "Pull down to
// update...", "Release to update..." or a spinner with "Updating...", and
// when the list was last brought up to date.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/UIView.h"

#include <optional>

namespace zd {

class UIActivityIndicatorView;
class UIImageView;
class UILabel;

enum LTTableHeaderDragRefreshStatus : int {
    LTTableHeaderDragRefreshReleaseToReload = 0,
    LTTableHeaderDragRefreshPullToReload = 1,
    LTTableHeaderDragRefreshLoading = 2,
};

class LTTableHeaderDragRefreshView : public UIView {
public:
    // header: above the first row; otherwise below the last.
    LTTableHeaderDragRefreshView(CGRect frame, bool header);

    int status() const { return status_; }
    // Values other than the three statuses change nothing.
    void setStatus(int status);
    const std::optional<Date>& lastUpdatedDate() const { return lastUpdatedDate_; }
    void setUpdateDate(std::optional<Date> date);
    void setCurrentDate();
    void showActivity(bool show, bool animated);
    void setImageFlipped(bool flipped);

    const Ref<UILabel>& statusLabel() const { return statusLabel_; }
    const Ref<UILabel>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
    const Ref<UIImageView>& arrowImage() const { return arrowImage_; }
    const Ref<UIActivityIndicatorView>& activityView() const { return activityView_; }

private:
    std::optional<Date> lastUpdatedDate_;
    Ref<UILabel> lastUpdatedLabel_, statusLabel_;
    Ref<UIImageView> arrowImage_;
    Ref<UIActivityIndicatorView> activityView_;
    bool header_;
    int status_ = -1;
};

} // namespace zd
