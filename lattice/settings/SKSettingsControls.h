// SKSwitch, SKSlider, SKTextField: the platform's controls, each carrying
// the store key of the settings row that shows it, so one action method
// of the settings screen serves every row of a kind.
#pragma once

#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"

#include <string>

namespace zd {

class SKSwitch : public UISwitch {
public:
    using UISwitch::UISwitch;
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }

private:
    std::string key_;
};

class SKSlider : public UISlider {
public:
    using UISlider::UISlider;
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }

private:
    std::string key_;
};

class SKTextField : public UITextField {
public:
    using UITextField::UITextField;
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }

private:
    std::string key_;
};

} // namespace zd
