// ZDPrefixPickerController: the tablet's thread-prefix chooser, shown in a
// popover over the composer.
//
// A picker of the prefixes (the composer is its data source and delegate)
// with Done and, when no prefix is required, Cancel; either tells the
// delegate prefixDone with whether the choice was cancelled.
#pragma once

#include "platform/ui/UIViewController.h"

namespace zd {

class UIPickerView;

class ZDPrefixPickerDelegate {
public:
    virtual ~ZDPrefixPickerDelegate() = default;
    virtual void prefixDone(bool cancelled) = 0;
};

class ZDPrefixPickerController : public UIViewController {
public:
    ZDPrefixPickerController();

    bool prefixRequired() const { return prefixRequired_; }
    void setPrefixRequired(bool required) { prefixRequired_ = required; }
    Weak<ZDPrefixPickerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<ZDPrefixPickerDelegate> delegate) { delegate_ = std::move(delegate); }
    const Ref<UIPickerView>& pickerView() const { return pickerView_; }

    void loadView() override;
    void done();
    void cancel();

private:
    Ref<UIPickerView> pickerView_;
    Weak<ZDPrefixPickerDelegate> delegate_;
    bool prefixRequired_ = false;
};

} // namespace zd
