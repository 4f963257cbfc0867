// SearchDetailViewController: the option picker at "zd://search/detail",
// opened by a form's picker row (SearchDetailTableTextItem).
//
// It lists the row's choices with a checkmark on the current one; each tap
// moves the mark, and when the picker goes the marked choice becomes the
// row's text and its next preselection. A choice that is not in the list
// marks nothing, and leaving without a tap then keeps the row's text.
// The current choice is a position ("selectedIndex"; without it the first
// choice with the current text), so of two choices with one text only the
// one picked carries the mark.
#pragma once

#include "lattice/tables/LTTableViewController.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class SearchDetailTableTextItem;

class SearchDetailViewController : public LTTableViewController {
public:
    // initWithNavigatorURL:query: with the row's query ("title",
    // "defaultSelection", "validSelections") and the row ("field").
    SearchDetailViewController(const Dictionary& query, const Ref<SearchDetailTableTextItem>& field);

    const std::vector<std::string>& validSelections() const { return validSelections_; }
    const std::string& defaultSelection() const { return defaultSelection_; }
    const std::optional<size_t>& selectedIndex() const { return selectedIndex_; }

    // LTTableViewController:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    std::vector<std::string> validSelections_;
    std::string defaultSelection_;
    std::optional<size_t> selectedIndex_;
    // The form keeps the row.
    Weak<SearchDetailTableTextItem> field_;
};

} // namespace zd
