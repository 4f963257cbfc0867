// PanelButton: a button of an alert or an action sheet, carrying its button
// index. Alert buttons are translucent on the blue panel; sheet buttons are
// white, dark for cancel and red for a destructive choice.
#pragma once

#include "platform/ui/UIControl.h"

#include <functional>
#include <string>

namespace zd::detail {

class PanelButton : public UIControl {
public:
    enum class Look { Alert, AlertCancel, Sheet, SheetCancel, SheetDestructive };

    PanelButton(std::string title, long index, Look look, std::function<void(long)> pressed);

    const std::string& title() const { return title_; }
    long index() const { return index_; }

    std::string visibleText() const override { return title_; }
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    std::string title_;
    long index_;
    Look look_;
};

} // namespace zd::detail
