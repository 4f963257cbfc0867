// LTButtonBar: a strip of style-drawn buttons of one style, centred and of
// equal width (at most 120 points, 10 apart). Touches on the bar between
// the buttons stop there.
#pragma once

#include "lattice/views/LTView.h"
#include "platform/ui/UIAction.h"

#include <string>
#include <vector>

namespace zd {

class LTButton;

class LTButtonBar : public LTView {
public:
    explicit LTButtonBar(CGRect frame = CGRectZero);
    ~LTButtonBar() override;

    const std::vector<Ref<LTButton>>& buttons() const { return buttons_; }
    const std::string& buttonStyle() const { return buttonStyle_; }
    void setButtonStyle(std::string style) { buttonStyle_ = std::move(style); }

    // A button of buttonStyle with the title, sending the action on touch up inside.
    Ref<LTButton> addButton(const std::string& title, UIAction action);
    void removeButtons();

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

private:
    std::vector<Ref<LTButton>> buttons_;
    std::string buttonStyle_ = "toolbarButton:";
};

} // namespace zd
