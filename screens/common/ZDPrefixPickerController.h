// ZDPrefixPickerController: the panel on which the composer and the forum
// list's new-thread road choose a thread prefix ("Choose a Thread Prefix").
// A forum that requires a prefix gets a panel without Cancel.
#pragma once

#include "screens/common/ZDPickerPanel.h"

namespace zd {

class ZDPrefixPickerDelegate {
public:
    virtual ~ZDPrefixPickerDelegate() = default;
    virtual void prefixDone(bool cancelled) = 0;
};

class ZDPrefixPickerController : public ZDPickerPanel {
public:
    ZDPrefixPickerController() = default;

    Weak<ZDPrefixPickerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<ZDPrefixPickerDelegate> delegate) { delegate_ = std::move(delegate); }
    bool prefixRequired() const { return prefixRequired_; }
    void setPrefixRequired(bool required) { prefixRequired_ = required; }

    void viewDidLoad() override;

protected:
    void finished(bool cancelled) override;

private:
    Weak<ZDPrefixPickerDelegate> delegate_;
    bool prefixRequired_ = false;
};

} // namespace zd
