// ZDSectionPickerController: the panel on which the news screen chooses a
// news section ("Choose a Section"), with Done and Cancel. The opener sets
// the delegate and the row to show first before the view is built.
#pragma once

#include "screens/common/ZDPickerPanel.h"

namespace zd {

class ZDSectionPickerDelegate {
public:
    virtual ~ZDSectionPickerDelegate() = default;
    virtual void sectionDone(bool cancelled) = 0;
};

class ZDSectionPickerController : public ZDPickerPanel {
public:
    ZDSectionPickerController() = default;

    Weak<ZDSectionPickerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<ZDSectionPickerDelegate> delegate) { delegate_ = std::move(delegate); }
    // -1: the wheel starts at its first row.
    long defaultRow() const { return defaultRow_; }
    void setDefaultRow(long row) { defaultRow_ = row; }

    void loadView() override;

protected:
    void finished(bool cancelled) override;

private:
    Weak<ZDSectionPickerDelegate> delegate_;
    long defaultRow_ = -1;
};

} // namespace zd
