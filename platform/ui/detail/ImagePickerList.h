// The list screen of UIImagePickerController: one row per picture file of
// the pictures folder, read again each time the list appears.
#pragma once

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <string>
#include <vector>

namespace zd {
class UIImagePickerController;
}

namespace zd::detail {

class ImagePickerList : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit ImagePickerList(UIImagePickerController& picker);

    // Picture files of the folder, sorted by name.
    static std::vector<std::string> listPictures(const std::string& folder);
    const std::vector<std::string>& names() const { return names_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(UITableView&, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) override;

private:
    UIImagePickerController* picker_;
    std::vector<std::string> names_;
    Ref<UITableView> table_;
};

} // namespace zd::detail
