// TabEditorView: the More list's editor, over the tab bar controller's
// screens. It shows the tabs the user may move as tiles under a
// "Configure" title; a tile dragged onto the tab bar and let go there is
// handed to the drop handler with the point (in window coordinates), which
// moves the tab. "Done" calls the done handler.
#pragma once

#include "platform/ui/UIView.h"

#include <functional>
#include <string>
#include <vector>

namespace zd {
class UIImage;
}

namespace zd::detail {

class TabEditorView : public UIView {
public:
    struct Tab {
        std::string title;
        Ref<UIImage> image;
    };

    // Tile index, the finger's point in window coordinates.
    using DropHandler = std::function<void(size_t, CGPoint)>;

    TabEditorView(CGRect frame, const std::vector<Tab>& tabs, DropHandler onDrop, std::function<void()> onDone);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    std::vector<Ref<UIView>> tiles_;
    Ref<UIView> done_;
};

} // namespace zd::detail
