// LTThumbsDataSource: the rows of the thumbnail grid, read from a photo
// source that is also the grid's model.
//
// Each row's object is the first photo of that row; while the source
// declares photos it has not loaded, a last row offers to load more and
// says how many show. The column count is read from the screen's width
// every time, so a rotation needs only a reload.
#pragma once

#include "lattice/tables/LTTableViewDataSource.h"

namespace zd {

class LTPhotoSource;
class LTThumbsTableViewCellDelegate;

class LTThumbsDataSource : public LTTableViewDataSource {
public:
    LTThumbsDataSource(Ref<LTPhotoSource> photoSource, const Ref<LTThumbsTableViewCellDelegate>& delegate);

    const Ref<LTPhotoSource>& photoSource() const { return photoSource_; }
    void setPhotoSource(Ref<LTPhotoSource> source);
    Ref<LTThumbsTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<LTThumbsTableViewCellDelegate>& delegate) { delegate_ = delegate; }

    bool hasMoreToLoad() const;

    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<Object> tableViewObjectForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
    void tableViewCellWillAppearAtIndexPath(UITableView& tableView, UITableViewCell& cell,
                                            NSIndexPath indexPath) override;
    std::optional<NSIndexPath> tableViewWillInsertObjectAtIndexPath(UITableView&, const Ref<Object>&,
                                                                    NSIndexPath) override {
        return std::nullopt;
    }
    std::optional<NSIndexPath> tableViewWillRemoveObjectAtIndexPath(UITableView&, const Ref<Object>&,
                                                                    NSIndexPath) override {
        return std::nullopt;
    }

    std::string titleForEmpty() override;
    std::string subtitleForEmpty() override;
    Ref<UIImage> imageForEmpty() override { return nullptr; }
    Ref<UIImage> imageForError(const Error* error) override;
    std::string subtitleForError(const Error& error) override;

private:
    Ref<LTPhotoSource> photoSource_;
    Weak<LTThumbsTableViewCellDelegate> delegate_;
};

} // namespace zd
