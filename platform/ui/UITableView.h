// UITableView: a scrolling list of rows in sections.
//
// The data source says how many sections and rows there are and makes the
// cell for each row; the delegate may give row and header heights, header
// and footer views, and hears of selection. Only the rows on screen have
// cells: cells scrolled away go back to a pool by reuse identifier and come
// out again through dequeueReusableCellWithIdentifier. The plain style has
// grey section headers that stay at the top while their section scrolls; the
// grouped style draws each section as a rounded box on a striped background
// with titles above and below. A tap on a row highlights it, asks the
// delegate's will-select, selects it and tells did-select; a drag that
// starts on a row scrolls instead.
//
// Editing: in editing mode each row shows the control its editing style
// asks for (a minus brings up a "Delete" button, a plus commits an insert)
// and, when the data source lets it move, a reorder grip: dragging the grip
// moves the row, the rows between making room, and the release tells the
// data source. Outside editing mode a horizontal swipe over a deletable row
// brings up the same "Delete" button; any other touch puts it away. A
// deletion or insert is committed through the data source, which updates
// its data and the table.
//
// Row and section inserts, deletes and reloads are animated: rows on screen
// slide to their new places, deleted rows leave and inserted rows arrive in
// the manner asked (fade, from a side, from above). Changes between
// beginUpdates and endUpdates play as one; deletes and reloads name rows as
// they were, inserts as they will be. The data source must already answer
// the new counts, and a change that does not add up to them is a
// programming error (std::logic_error), as on the phone.
//
// A row's drawing may reach out of it (the marks over a tight line's
// capitals, under its letters): a row that says so is kept to its bounds
// and the table draws what reaches out over the rows beside it, after every
// row's background, so those marks show whichever row lies on top.
//
// A table made wider or narrower (a turn) measures every row again at the
// new width and keeps the reader's place: the row at the top of the screen
// stays there, its top edge as far into it as before (the same share of
// its height, as its text wraps anew). The place holds through a reload
// that follows the turn (a screen that rebuilds its rows for the new
// orientation) until the table is laid out at its new width, unless the
// content is moved first.
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/foundation/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class CGContext;
class UIFont;
class UILabel;
class UITableView;

enum UITableViewStyle : int { UITableViewStylePlain, UITableViewStyleGrouped };

enum UITableViewScrollPosition : int {
    UITableViewScrollPositionNone,
    UITableViewScrollPositionTop,
    UITableViewScrollPositionMiddle,
    UITableViewScrollPositionBottom,
};

enum UITableViewRowAnimation : int {
    UITableViewRowAnimationFade,
    UITableViewRowAnimationRight,
    UITableViewRowAnimationLeft,
    UITableViewRowAnimationTop,
    UITableViewRowAnimationBottom,
    UITableViewRowAnimationNone,
};

enum UITableViewCellSeparatorStyle : int {
    UITableViewCellSeparatorStyleNone,
    UITableViewCellSeparatorStyleSingleLine,
};

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual long tableViewNumberOfRowsInSection(UITableView&, long section) = 0;
    virtual Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) = 0;
    virtual std::string tableViewTitleForHeaderInSection(UITableView&, long) { return {}; }
    virtual std::string tableViewTitleForFooterInSection(UITableView&, long) { return {}; }
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) { return {}; }
    virtual long tableViewSectionForSectionIndexTitleAtIndex(UITableView&, const std::string&, long index) { return index; }
    // Whether the row's cell holds a field a person types into, asked for
    // rows off screen (which have no cell) so Tab reaches them in turn.
    virtual bool tableViewRowHoldsFieldAtIndexPath(UITableView&, NSIndexPath) { return false; }
    virtual bool tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath) { return true; }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(UITableView&, UITableViewCellEditingStyle, NSIndexPath) {}
    // Rows show a reorder grip while editing only for a data source that
    // answers true here and takes the moves.
    virtual bool tableViewCanMoveRowAtIndexPath(UITableView&, NSIndexPath) { return false; }
    // The row moved from one place to the other; the table has already
    // drawn it there, the data source updates its data.
    virtual void tableViewMoveRowAtIndexPathToIndexPath(UITableView&, NSIndexPath /*from*/, NSIndexPath /*to*/) {}
};

// Every message is optional; heights answered with nullopt use the
// table's own.
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) { return std::nullopt; }
    virtual std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<CGFloat> tableViewHeightForFooterInSection(UITableView&, long) { return std::nullopt; }
    virtual Ref<UIView> tableViewViewForHeaderInSection(UITableView&, long) { return nullptr; }
    virtual Ref<UIView> tableViewViewForFooterInSection(UITableView&, long) { return nullptr; }
    // The row to select instead, or nullopt to select none.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) {}
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView&, NSIndexPath) {}
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView&, const Ref<UITableViewCell>&, NSIndexPath) {}
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&, NSIndexPath) {}
    virtual UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView&, NSIndexPath) {
        return UITableViewCellEditingStyleDelete;
    }
    virtual long tableViewIndentationLevelForRowAtIndexPath(UITableView&, NSIndexPath) { return 0; }
    virtual bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView&, NSIndexPath) { return true; }
    // A swipe brought up (or put away) a row's "Delete" button.
    virtual void tableViewWillBeginEditingRowAtIndexPath(UITableView&, NSIndexPath) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(UITableView&, NSIndexPath) {}
    // Where a row being moved would go when dropped over proposed.
    virtual NSIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UITableView&,
                                                                                           NSIndexPath /*from*/,
                                                                                           NSIndexPath proposed) {
        return proposed;
    }
};

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
    ~UITableView() override;

    UITableViewStyle style() const { return style_; }
    Weak<UITableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(Weak<UITableViewDataSource> dataSource);
    Weak<UITableViewDelegate> delegate() const { return tableDelegate_; }
    // Also the scroll view's delegate.
    void setDelegate(Weak<UITableViewDelegate> delegate);

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const Ref<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const Ref<UIColor>& color);
    const Ref<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(const Ref<UIView>& view);
    const Ref<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(const Ref<UIView>& view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    void setEditing(bool editing, bool animated);

    // Data. Reloading and selecting are overridable; the table's own
    // selection on a tap goes through selectRowAtIndexPath.
    virtual void reloadData();
    void reloadSectionIndexTitles();
    long numberOfSections() const;
    long numberOfRowsInSection(long section) const;
    // Changes to rows and sections, played at the outermost endUpdates (or at
    // once outside an update block). A block without changes measures the
    // rows again: a row whose content grew or shrank gets its new height.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void reloadSections(const std::vector<long>& sections, UITableViewRowAnimation animation);

    // Where the one line of a plain section header's title, drawn `width`
    // wide, stands in a band `height` high: in the middle, or higher or
    // lower as far as the marks above and below its letters need to stay in
    // the band (they reach out of the line). A header pinned at the table's
    // top edge, under a bar, has nothing above its band to show them in,
    // and one over a row nothing but the row below. A line whose marks the
    // band cannot hold keeps those above.
    static CGFloat plainHeaderTitleTop(std::string_view title, const Ref<UIFont>& font, CGFloat width, CGFloat height);

    // Geometry, in content coordinates.
    CGRect rectForSection(long section) const;
    CGRect rectForHeaderInSection(long section) const;
    CGRect rectForFooterInSection(long section) const;
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    std::vector<NSIndexPath> indexPathsForRowsInRect(CGRect rect) const;

    // Cells.
    Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The cell of a row on screen, else null.
    Ref<UITableViewCell> cellForRowAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell) const;
    std::vector<Ref<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();

    // Selection and scrolling.
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    virtual void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                                      UITableViewScrollPosition position);
    void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);
    void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);
    // Scrolls to the section the index title names; used by the index.
    void scrollToSectionOfIndexTitle(long index);

    // Moving the content lets go of the place kept through a turn.
    void setContentOffset(CGPoint offset) override;
    using UIScrollView::setContentOffset;

    void layoutSubviews() override;
    // Asks the rows on screen whether their drawing reaches out of them.
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    // The rows whose drawing reaches out of them.
    bool keepsSubviewToItsBounds(const UIView& subview) const override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // A finger on a reorder grip moves the row, never the content.
    bool allowsScrollingFromView(const UIView& view) const override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    struct Update;
    struct Section {
        CGFloat top = 0;
        CGFloat headerHeight = 0;
        CGFloat footerHeight = 0;
        std::vector<CGFloat> rowTops;
        std::vector<CGFloat> rowHeights;
        std::string headerTitle;
        std::string footerTitle;
        CGFloat rowsTop() const { return top + headerHeight; }
        CGFloat rowsBottom() const { return rowTops.empty() ? rowsTop() : rowTops.back() + rowHeights.back(); }
        CGFloat bottom() const { return rowsBottom() + footerHeight; }
    };

    // Where the reader is: the row at the top of the screen, how far into
    // it the top edge lies as a share of its height, and the points the
    // edge lies above it (in a header or a gap) or below it (past the last
    // row).
    struct Place {
        NSIndexPath row;
        CGFloat share = 0;
        CGFloat beyond = 0;
    };

    void ensureGeometry() const;
    void computeGeometry() const;
    // The place on screen as the rows now lie, or none without rows.
    std::optional<Place> placeOnScreen() const;
    // Scrolls to the kept place as the rows now lie, as near as the list
    // reaches; a place whose row is gone is let go.
    void returnToPlace() const;
    bool validPath(NSIndexPath path) const;
    CGFloat rowInset() const;
    Ref<UIView> headerViewFor(long section, bool footer);
    // The row on screen whose cell holds the window's first responder.
    std::optional<NSIndexPath> rowHoldingFirstResponder() const;
    void placeCell(const Ref<UITableViewCell>& cell, NSIndexPath path);
    // The view that draws what the rows' ink reaches out of them, kept right
    // above the rows.
    void placeRowInk();
    void drawInkReachingOutOfRows(CGContext& c);
    void recycle(const Ref<UITableViewCell>& cell);
    void userSelect(NSIndexPath path);
    void configureEditing(const Ref<UITableViewCell>& cell, NSIndexPath path);
    void commitEditing(UITableViewCellEditingStyle style, NSIndexPath path);
    void editingControlTapped(UITableViewCell& cell);
    void beginSwipe(NSIndexPath path);
    void endSwipe();
    void beginMove(const Ref<UITableViewCell>& cell, NSIndexPath path, CGPoint point);
    void continueMove(CGPoint point);
    void endMove(bool drop);
    Ref<UITableViewCell> cellWithReorderControl(const UIView* view) const;
    void unhighlight();
    void queueUpdate(Update update);
    void applyUpdates(std::vector<Update> updates);
    void remeasureRows();

    UITableViewStyle style_;
    Weak<UITableViewDataSource> dataSource_;
    Weak<UITableViewDelegate> tableDelegate_;
    CGFloat rowHeight_ = 44;
    CGFloat sectionHeaderHeight_;
    CGFloat sectionFooterHeight_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
    Ref<UIColor> separatorColor_;
    Ref<UIView> tableHeaderView_;
    Ref<UIView> tableFooterView_;
    Ref<UIView> rowInk_;
    // The rows on screen asked whether their drawing reaches out of them,
    // at the size they were asked, and those whose drawing does: kept to
    // their bounds as the table draws them (keepsSubviewToItsBounds) and
    // drawn out of them by the row ink.
    std::map<const UITableViewCell*, CGSize> rowsAsked_;
    std::set<const UIView*> rowsReachingOut_;
    Ref<UIView> index_;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    int updateDepth_ = 0;
    std::vector<Update> pendingUpdates_;
    // While an update places cells itself, layout leaves the ones it kept alone.
    bool holdPlacement_ = false;

    mutable std::vector<Section> sections_;
    mutable CGFloat contentHeight_ = 0;
    mutable bool geometryValid_ = false;
    // The place taken at a width change, kept until the table is laid out
    // or the content moved by anything but the table putting it back.
    mutable std::optional<Place> keptPlace_;
    mutable bool returningToPlace_ = false;
    // The width the rows and the grouped footers' titles were measured at.
    mutable CGFloat geometryWidth_ = 0;
    std::map<NSIndexPath, Ref<UITableViewCell>> visible_;
    std::map<std::pair<long, bool>, Ref<UIView>> headers_;
    std::map<std::string, std::vector<Ref<UITableViewCell>>> pool_;
    std::optional<NSIndexPath> selected_;
    std::optional<NSIndexPath> touched_;
    // A touch that may yet turn into a swipe, where it began.
    std::optional<CGPoint> swipeStart_;
    // The row showing its "Delete" button after a swipe.
    std::optional<NSIndexPath> swiped_;
    // A row being moved by its grip: where it was, where it would drop, its
    // cell and where on it the finger holds.
    struct Move {
        NSIndexPath from;
        NSIndexPath to;
        Ref<UITableViewCell> cell;
        CGFloat grab = 0;
    };
    std::optional<Move> move_;
};

} // namespace zd
