// LTTableViewDataSource: the rows of a list screen and, unless it is
// given one, the model behind them.
//
// It answers the table's questions from row objects and makes each row's
// cell from the cell class its lookup picks; screens whose rows need
// cells of their own override cellClassForObject and fall back to the
// base. The texts of the loading, empty and error notices come from here
// too, so a screen words them through its data source.
// LTTableViewInterstitialDataSource stands in while a screen has no data
// source yet: it is always loading, so the screen shows its spinner.
#pragma once

#include "lattice/network/LTModel.h"
#include "lattice/tables/LTTableCellClass.h"
#include "platform/ui/UITableView.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class UIImage;
class UITableViewCell;

// The section-index entry that scrolls to the search bar.
inline constexpr const char* kLTTableIndexSearch = "{search}";

class LTTableViewDataSource : public LTModel, public UITableViewDataSource {
public:
    // The given model, else the data source itself.
    Ref<LTModel> model();
    void setModel(Ref<LTModel> model) { model_ = std::move(model); }

    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 0; }
    // Dequeues or makes a cell of the object's class, gives it the object
    // and the controller of the table's delegate, then lets the data source
    // touch it up.
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // The header view for index 0 when there is one (answered -1), else
    // the first section whose title begins with the entry's letter, else
    // the index clamped to the last section.
    long tableViewSectionForSectionIndexTitleAtIndex(UITableView& tableView, const std::string& title,
                                                      long index) override;
    // A row whose object is a view (or a control item's control) that
    // holds a field.
    bool tableViewRowHoldsFieldAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    virtual Ref<Object> tableViewObjectForRowAtIndexPath(UITableView&, NSIndexPath) { return nullptr; }
    // The lookup of LTTableCellClass::forObject; the bare cell for no object.
    virtual const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object);
    // The text of a text item, else empty.
    virtual std::string tableViewLabelForObject(UITableView& tableView, const Ref<Object>& object);
    virtual std::optional<NSIndexPath> tableViewIndexPathForObject(UITableView&, const Ref<Object>&) { return std::nullopt; }
    virtual void tableViewCellWillAppearAtIndexPath(UITableView&, UITableViewCell&, NSIndexPath) {}
    virtual void tableViewDidLoadModel(UITableView&) {}

    // The row to animate for a model's change; nullopt animates nothing.
    virtual std::optional<NSIndexPath> tableViewWillUpdateObjectAtIndexPath(UITableView&, const Ref<Object>&,
                                                                            NSIndexPath path) {
        return path;
    }
    virtual std::optional<NSIndexPath> tableViewWillInsertObjectAtIndexPath(UITableView&, const Ref<Object>&,
                                                                            NSIndexPath path) {
        return path;
    }
    virtual std::optional<NSIndexPath> tableViewWillRemoveObjectAtIndexPath(UITableView&, const Ref<Object>&,
                                                                            NSIndexPath path) {
        return path;
    }

    // "Updating..." when reloading over rows, else "Loading...".
    virtual std::string titleForLoading(bool reloading);
    virtual Ref<UIImage> imageForEmpty() { return imageForError(nullptr); }
    virtual std::string titleForEmpty() { return {}; }
    virtual std::string subtitleForEmpty() { return {}; }
    virtual Ref<UIImage> imageForError(const Error*) { return nullptr; }
    // The error's short description ("No Internet Connection" ...).
    virtual std::string titleForError(const Error& error);
    virtual std::string subtitleForError(const Error& error);
    virtual void search(const std::string&) {}

    // The search symbol when asked, "A" to "Z", then "#" when asked.
    static std::vector<std::string> lettersForSectionsWithSearch(bool search, bool summary);

private:
    Ref<LTModel> model_;
};

class LTTableViewInterstitialDataSource : public LTTableViewDataSource {
public:
    bool isLoaded() const override { return false; }
    bool isLoading() const override { return true; }
};

} // namespace zd
