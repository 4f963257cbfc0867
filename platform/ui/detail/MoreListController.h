// MoreListController: the list of tabs that do not fit in a tab bar, shown
// as the root of the tab bar controller's More stack. One row per
// controller, titled after its tab; choosing a row calls the handler with
// the row's index. With an edit handler the list has an "Edit" button,
// which opens the tab bar controller's editor.
#pragma once

#include "platform/ui/UIViewController.h"

#include <functional>
#include <vector>

namespace zd::detail {

class MoreListController : public UIViewController {
public:
    MoreListController();

    // The rows' controllers; set before each showing.
    void setControllers(std::vector<Weak<UIViewController>> controllers);
    void setSelectionHandler(std::function<void(size_t)> handler) { onSelect_ = std::move(handler); }
    // Null takes the "Edit" button away.
    void setEditHandler(std::function<void()> handler);

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void rebuildRows();

    std::vector<Weak<UIViewController>> controllers_;
    std::function<void(size_t)> onSelect_;
    std::function<void()> onEdit_;
};

} // namespace zd::detail
