/*
 * Shows sections of rows in a scroll view, with cells for the rows in sight. computeGeometry
 * measures the data source's and delegate's answers into sections_, and hit tests, rectangles and
 * layoutSubviews read that cache; size setters just mark it stale. layoutSubviews matches visible_
 * to the rows on screen and passes old cells through a pool. Inserts, deletes and reloads are
 * checked against the data source's new counts and animated, so the data must change before the
 * table is told. Touches become a selection, a swipe for the delete button or a reorder drag.
 */
#include "platform/ui/UITableView.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

namespace zd {

// Defined before any member that owns a list of them: the constructor
// already destroys that list when it throws.
struct UITableView::Update {
    enum Kind { InsertRows, DeleteRows, ReloadRows, InsertSections, DeleteSections, ReloadSections };
    Kind kind;
    // Row kinds fill paths and section kinds fill sections; the other list stays empty. Deletes
    // and reloads name places as they were before the batch, inserts name places as they are after
    // it.
    std::vector<NSIndexPath> paths;
    std::vector<long> sections;
    UITableViewRowAnimation animation;
};

namespace {

// The starting height of a plain table's footers as well as its headers.
constexpr CGFloat kPlainHeaderHeight = 22;
constexpr CGFloat kGroupedTitleHeight = 46;
constexpr CGFloat kGroupedFooterTitleHeight = 40;
// Also the width placeCell takes off a plain table's rows, so the two must stay equal.
constexpr CGFloat kIndexWidth = 30;
constexpr CGFloat kGroupedFooterFontSize = 15;
constexpr CGFloat kGroupedFooterMargin = 20;
constexpr CGFloat kGroupedFooterTop = 6;
constexpr CGFloat kGroupedFooterBottom = 10;
// Stands for the header and the footer of an untitled grouped section, and is added once more
// below the last section.
constexpr CGFloat kGroupedGap = 10;
constexpr CGFloat kGroupedInset = 10;
// Counted per reuse identifier; recycle lets go of a cell that comes on top of this many.
constexpr size_t kPoolLimit = 16;
constexpr double kRowAnimationDuration = 0.3;
// How far a finger moves sideways over a row to bring up its "Delete" button.
constexpr CGFloat kSwipeDistance = 20;

// The section index down the right edge; its class name is the platform's,
// which screens look for among the table's subviews.
class UITableViewIndex : public UIControl {
public:
    UITableViewIndex(std::vector<std::string> titles, UITableView* table) : titles_(std::move(titles)), table_(table) {
        setOpaque(false);
        setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight);
    }
    // The table is held by a plain pointer, so it must be cleared before the table dies or
    // replaces this index. Afterwards jump does nothing.
    void detach() { table_ = nullptr; }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c || titles_.empty()) return;
        if (isTracking()) detail::fillRoundedRect(*c, CGRectInset(bounds(), 2, 2), 10, CGColor::gray(0, 0.2));
        Ref<UIFont> font = UIFont::boldSystemFontOfSize(12);
        // A title gets 16 points at most, less when they would not all fit, and the block is
        // centred. With 26 titles in 480 points the step is min(16, 18.46) = 16, the block is 416
        // tall and starts at 32.
        CGFloat step = std::min<CGFloat>(16, bounds().size.height / CGFloat(titles_.size()));
        CGFloat top = (bounds().size.height - step * CGFloat(titles_.size())) / 2;
        c->setFillColorWithColor(CGColor::gray(0.4));
        for (size_t i = 0; i < titles_.size(); ++i)
            drawInRect(titles_[i], CGRectMake(0, top + step * CGFloat(i), bounds().size.width, step), font,
                       UILineBreakMode::Clip, UITextAlignment::Center);
    }
    bool beginTrackingWithTouch(UITouch& touch, UIEvent*) override {
        jump(touch);
        return true;
    }
    bool continueTrackingWithTouch(UITouch& touch, UIEvent*) override {
        jump(touch);
        return true;
    }

private:
    // Uses the same step and top as drawRect; change one without the other and the finger picks a
    // title it is not on. With a step of 16 and a top of 32, a touch at y 100 gives floor(68 / 16)
    // = 4, the fifth title. A finger above or below the block gets the first or last title.
    void jump(UITouch& touch) {
        if (!table_ || titles_.empty()) return;
        CGFloat step = std::min<CGFloat>(16, bounds().size.height / CGFloat(titles_.size()));
        CGFloat top = (bounds().size.height - step * CGFloat(titles_.size())) / 2;
        long index = long(std::floor((touch.locationInView(this).y - top) / step));
        table_->scrollToSectionOfIndexTitle(std::clamp<long>(index, 0, long(titles_.size()) - 1));
    }

    std::vector<std::string> titles_;
    UITableView* table_;
};

// How far a line's ink reaches, from the top of its box: above it (negative)
// where marks stand over its capitals, below its foot where they hang under
// its letters.
struct InkRows {
    CGFloat top = 0, bottom = 0;
};

// The ink of one line of `text`, tail-truncated to `width`, found by drawing
// it with room above and below, at a scale that shows half points.
std::optional<InkRows> inkRows(std::string_view text, const Ref<UIFont>& font, CGFloat width) {
    constexpr CGFloat kScale = 1;
    const CGFloat line = font->lineHeight();
    // A whole line of spare height above and another below, so marks that leave the line's box
    // still land in the image.
    const CGFloat room = line;
    if (text.empty() || width < 1 || line <= 0) return std::nullopt;
    Ref<CGContext> drawing =
        CGContext::createImageContext(CGSizeMake(std::ceil(width), line + 2 * room), false, kScale);
    // Text is drawn into the current context, so the image is made current for this one call and
    // the previous context is put back right after.
    UIGraphicsPushContext(drawing);
    drawing->setFillColorWithColor(CGColor::gray(0));
    drawInRect(text, CGRectMake(0, room, width, line), font, UILineBreakMode::TailTruncation, UITextAlignment::Left);
    UIGraphicsPopContext();
    std::optional<size_t> first, last;
    // Rows are read from the top, so the first inked one stays in first while last moves on to the
    // lowest. One inked pixel settles a row, hence the break.
    for (size_t y = 0; y < drawing->pixelHeight(); ++y)
        for (size_t x = 0; x < drawing->pixelWidth(); ++x)
            if (drawing->pixelAt(x, y).a > 0) {
                if (!first) first = y;
                last = y;
                break;
            }
    // Text that leaves no mark, such as spaces, has no ink to report, and the caller falls back to
    // the middle.
    if (!first) return std::nullopt;
    // The spare room is taken off again, so 0 is the top of the line's box. With a 20-point line,
    // ink in pixel rows 18 to 43 gives a top of 18 - 20 = -2 and a bottom of 44 - 20 = 24: two
    // points above the box and four below it. The + 1 makes bottom the edge under the last inked
    // row.
    return InkRows{CGFloat(*first) / kScale - room, CGFloat(*last + 1) / kScale - room};
}

// A section title, as the table draws it when the delegate gives no view.
class SectionTitleView : public UIView {
public:
    SectionTitleView(std::string title, bool grouped, bool footer)
        : title_(std::move(title)), grouped_(grouped), footer_(footer) {
        setOpaque(!grouped);
        setBackgroundColor(grouped ? UIColor::clearColor() : nullptr);
        setUserInteractionEnabled(false);
    }
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return title_; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds();
        if (!grouped_) {
            // Opaque: the rows scrolling under a header that stays on top must
            // not show through its title.
            detail::fillVerticalGradient(*c, b, CGColor::rgb(0.56, 0.61, 0.66), CGColor::rgb(0.72, 0.75, 0.79));
            // The size whose line, and the marks over and under it in any
            // script, the band holds.
            Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
            // Twelve points are left free on either side, which matches the x of 12 the title is
            // drawn at.
            const CGSize text = CGSizeMake(b.size.width - 24, b.size.height);
            // Finding the ink means drawing the title into an image and reading its pixels, so the
            // answer is kept until the box changes. The starting box of -1 by -1 makes the first
            // draw measure.
            if (text != titleBox_) {
                titleBox_ = text;
                titleTop_ = UITableView::plainHeaderTitleTop(title_, font, text.width, text.height);
            }
            c->setShadowWithColor(CGSizeMake(0, 1), 0, CGColor::gray(0, 0.35));
            c->setFillColorWithColor(CGColor::gray(1));
            drawInRect(title_, CGRectMake(12, titleTop_, text.width, font->lineHeight()), font,
                       UILineBreakMode::TailTruncation, UITextAlignment::Left);
            return;
        }
        Ref<UIFont> font = footer_ ? UIFont::systemFontOfSize(kGroupedFooterFontSize) : UIFont::boldSystemFontOfSize(17);
        c->setShadowWithColor(CGSizeMake(0, 1), 0, CGColor::gray(1));
        c->setFillColorWithColor(footer_ ? CGColor::rgb(0.3, 0.34, 0.42) : CGColor::rgb(0.3, 0.34, 0.42));
        // A footer's text starts at the top and wraps, with the margins and font
        // groupedFooterHeight measured it for; if they differ, the last line may be cut. A
        // header's line hangs from the bottom instead: in a 46-point header a 21-point line starts
        // at 46 - 21 - 8 = 17.
        CGRect text = footer_ ? CGRectMake(kGroupedFooterMargin, kGroupedFooterTop, b.size.width - 2 * kGroupedFooterMargin,
                                           b.size.height - kGroupedFooterTop)
                              : CGRectMake(20, b.size.height - font->lineHeight() - 8, b.size.width - 40, font->lineHeight());
        drawInRect(title_, text, font, UILineBreakMode::WordWrap,
                   footer_ ? UITextAlignment::Center : UITextAlignment::Left);
    }

private:
    std::string title_;
    bool grouped_;
    bool footer_;
    // Where the title's line stands, for the box it was found for.
    CGSize titleBox_ = CGSizeMake(-1, -1);
    CGFloat titleTop_ = 0;
};

// Over every row, what each row's ink reaches out of it: the marks above a
// line's capitals into the row above, those under its letters into the row
// below. A row whose drawing reaches out is kept to its bounds, so those
// marks are drawn once, here, after every row's background (whichever row
// the table happened to put on top), and beneath the headers and whatever
// a screen lays over the table.
class RowInkView : public UIView {
public:
    explicit RowInkView(std::function<void(CGContext&)> draw) : draw_(std::move(draw)) {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        if (CGContext* c = UIGraphicsGetCurrentContext()) draw_(*c);
    }

private:
    std::function<void(CGContext&)> draw_;
};

// A grouped footer's title wraps across the table less its margins, and
// the footer is as tall as all its lines.
CGFloat groupedFooterHeight(const std::string& title, CGFloat tableWidth) {
    // The height limit is far above what a footer needs, so the width alone shapes the text. The
    // width is held at 1 or more for a table narrower than its two margins, as one with an empty
    // frame is.
    CGSize text = sizeWithFontConstrainedToSizeLineBreakMode(
        title, UIFont::systemFontOfSize(kGroupedFooterFontSize),
        CGSizeMake(std::max<CGFloat>(1, tableWidth - 2 * kGroupedFooterMargin), 100000), UILineBreakMode::WordWrap);
    // A text 18 points tall would need 6 + 18 + 10 = 34 and gets the least height, 40; one of 54
    // points gets 70.
    return std::max(kGroupedFooterTitleHeight, kGroupedFooterTop + std::ceil(text.height) + kGroupedFooterBottom);
}

} // namespace

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style),
      sectionHeaderHeight_(style == UITableViewStylePlain ? kPlainHeaderHeight : kGroupedGap),
      sectionFooterHeight_(style == UITableViewStylePlain ? kPlainHeaderHeight : kGroupedGap) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::groupTableViewBackgroundColor()
                                                        : UIColor::whiteColor());
}

UITableView::~UITableView() {
    // Someone else may still hold the index view after the table is gone, so its way back to the
    // table is cut here.
    if (auto* index = dynamic_cast<UITableViewIndex*>(index_.get())) index->detach();
}

void UITableView::setDataSource(Weak<UITableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Cells, selection and measurements all came from the old data source, so none of them may
    // outlive the change.
    reloadData();
}

void UITableView::setDelegate(Weak<UITableViewDelegate> delegate) {
    tableDelegate_ = delegate;
    // The same object also hears the scroll view's messages, which is why the base class is given
    // it too.
    UIScrollView::setDelegate(Weak<UIScrollViewDelegate>(delegate.lock()));
    // The delegate may set the heights of rows, headers and footers, so a new one makes the
    // measurements stale. Cells on screen stay, unlike with a new data source.
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    // Nothing is measured here. Several changes in a row cost one measurement, made by the next
    // layout or the next question about a row's place. A height the delegate gives for a row still
    // goes before this one.
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(CGFloat height) {
    sectionHeaderHeight_ = height;
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
    sectionFooterHeight_ = height;
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // placeCell also sets the separator's colour, so placing the cells on screen again is enough;
    // later cells pick up the style when they are made.
    for (auto& [path, cell] : visible_) placeCell(cell, path);
}

void UITableView::setSeparatorColor(const Ref<UIColor>& color) {
    separatorColor_ = color;
    for (auto& [path, cell] : visible_) placeCell(cell, path);
}

void UITableView::setTableHeaderView(const Ref<UIView>& view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    // The content's height includes this view's frame height, read when the table is measured. A
    // view that changes its height later is not noticed until something makes the measurements
    // stale.
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setTableFooterView(const Ref<UIView>& view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = view;
    if (view) addSubview(view);
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setEditing(bool editing, bool animated) {
    // An open delete button and a row being dragged both belong to the mode being left, so they
    // end before the flag changes. The dragged row goes back to where it came from.
    endSwipe();
    if (move_) endMove(false);
    editing_ = editing;
    // Cells that come into sight later are configured by layoutSubviews.
    for (auto& [path, cell] : visible_) configureEditing(cell, path);
    (void)animated;
    setNeedsLayout();
}

// Without a data source a row counts as editable, and without a delegate its style is Delete.
// Editing and moving are asked about separately, so a row that may not be edited can still show
// the reorder control.
void UITableView::configureEditing(const Ref<UITableViewCell>& cell, NSIndexPath path) {
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    bool can = !source || source->tableViewCanEditRowAtIndexPath(*this, path);
    cell->setEditingStyle(delegate ? delegate->tableViewEditingStyleForRowAtIndexPath(*this, path)
                                   : UITableViewCellEditingStyleDelete);
    cell->setShouldIndentWhileEditing(!delegate || delegate->tableViewShouldIndentWhileEditingRowAtIndexPath(*this, path));
    cell->setShowsReorderControl(editing_ && source && source->tableViewCanMoveRowAtIndexPath(*this, path));
    cell->setEditing(editing_ && can);
}

// --- Data ------------------------------------------------------------------------

void UITableView::reloadData() {
    // Whatever is tied to an index path goes: cells, headers, selection, touch, swipe and drag.
    // The rows themselves are asked for at the next layout. keptPlace_ is left as it is, so a
    // reload in the middle of a turn still comes back to the reader's row.
    for (auto& [path, cell] : visible_) recycle(cell);
    visible_.clear();
    for (auto& [key, view] : headers_) view->removeFromSuperview();
    headers_.clear();
    selected_.reset();
    touched_.reset();
    swiped_.reset();
    swipeStart_.reset();
    move_.reset();
    geometryValid_ = false;
    reloadSectionIndexTitles();
    setNeedsLayout();
}

void UITableView::reloadSectionIndexTitles() {
    if (auto* index = dynamic_cast<UITableViewIndex*>(index_.get())) {
        // The old index may still be held elsewhere, for instance by a touch on it, so it is cut
        // off from the table as well as taken out.
        index->detach();
        index->removeFromSuperview();
    }
    index_.reset();
    auto source = dataSource_.lock();
    std::vector<std::string> titles = source ? source->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
    // With no titles index_ stays null, and placeCell gives the rows the whole width.
    if (titles.empty()) return;
    index_ = make<UITableViewIndex>(std::move(titles), this);
    addSubview(index_);
    setNeedsLayout();
}

void UITableView::beginUpdates() { ++updateDepth_; }

void UITableView::endUpdates() {
    // Just the outermost end of nested pairs goes on: at depth 2 the first end leaves 1 and
    // returns. An end without a begin is ignored.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    // The queue is emptied before it is applied, so changes made from a callback, or after
    // applyUpdates throws, do not meet the old ones again.
    std::vector<Update> updates = std::exchange(pendingUpdates_, {});
    // An empty begin and end pair is how a screen has its row heights asked for anew without
    // losing its cells.
    if (updates.empty()) remeasureRows();
    else applyUpdates(std::move(updates));
}

void UITableView::remeasureRows() {
    // Not measured yet: the next layout measures anyway.
    if (!geometryValid_) return;
    // Counts are compared section by section. Going from 3 and 2 rows to 2 and 3 is a change
    // although the total is still 5.
    std::vector<size_t> rowsBefore;
    for (const Section& section : sections_) rowsBefore.push_back(section.rowTops.size());
    computeGeometry();
    std::vector<size_t> rowsAfter;
    for (const Section& section : sections_) rowsAfter.push_back(section.rowTops.size());
    // Rows came or went without being told: the cells on screen may show
    // other rows now.
    if (rowsAfter != rowsBefore) reloadData();
    else setNeedsLayout();
}

void UITableView::queueUpdate(Update update) {
    // Outside a batch a change is applied at once, so the data source must already hold the new
    // rows when the call is made.
    if (updateDepth_ > 0) pendingUpdates_.push_back(std::move(update));
    else applyUpdates({std::move(update)});
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
    queueUpdate({Update::InsertRows, paths, {}, animation});
}
void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
    queueUpdate({Update::DeleteRows, paths, {}, animation});
}
void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
    queueUpdate({Update::ReloadRows, paths, {}, animation});
}
void UITableView::insertSections(const std::vector<long>& sections, UITableViewRowAnimation animation) {
    queueUpdate({Update::InsertSections, {}, sections, animation});
}
void UITableView::deleteSections(const std::vector<long>& sections, UITableViewRowAnimation animation) {
    queueUpdate({Update::DeleteSections, {}, sections, animation});
}
void UITableView::reloadSections(const std::vector<long>& sections, UITableViewRowAnimation animation) {
    queueUpdate({Update::ReloadSections, {}, sections, animation});
}

namespace {

// Maps old indices to new ones given the old indices removed and the new
// indices inserted; nullopt for a removed one. False when the counts do not
// add up to newCount.
bool mapIndices(long oldCount, const std::set<long>& removed, const std::set<long>& inserted, long newCount,
                std::vector<std::optional<long>>& map) {
    map.assign(size_t(std::max(0L, oldCount)), std::nullopt);
    // The two sides must agree before anything is mapped: 5 old rows less 1 removed plus 2
    // inserted must make 6. On a mismatch the map is left with no row mapped.
    if (oldCount - long(removed.size()) + long(inserted.size()) != newCount) return false;
    // Rows that stay fill, in their old order, the new places no insert has claimed. With 5 rows,
    // 1 removed and 0 and 3 inserted, old 0 goes to 1, old 2 to 2, old 3 to 4 and old 4 to 5.
    long next = 0;
    for (long i = 0; i < oldCount; ++i) {
        if (removed.count(i)) continue;
        while (inserted.count(next)) ++next;
        map[size_t(i)] = next++;
    }
    return true;
}

// Where a row leaving or arriving in the manner asked lies off its place.
CGRect displaced(CGRect frame, UITableViewRowAnimation animation) {
    // The distance is the row's own size: a 320 by 44 row at y 100 goes to x 320 for Right and to
    // y 56 for Top. Fade and None stay in place.
    switch (animation) {
    case UITableViewRowAnimationRight: return CGRectOffset(frame, frame.size.width, 0);
    case UITableViewRowAnimationLeft: return CGRectOffset(frame, -frame.size.width, 0);
    case UITableViewRowAnimationTop: return CGRectOffset(frame, 0, -frame.size.height);
    case UITableViewRowAnimationBottom: return CGRectOffset(frame, 0, frame.size.height);
    default: return frame;
    }
}

} // namespace

void UITableView::applyUpdates(std::vector<Update> updates) {
    if (updates.empty()) return;
    // Rows inserted or deleted keep the offset; the row of a place kept
    // through a turn may be another one now.
    keptPlace_.reset();
    if (!geometryValid_) {
        // Nothing was shown yet: there is nothing to move.
        reloadData();
        return;
    }
    // The data source and delegate are called from here on and may let go of the table; this
    // reference keeps it alive to the end of the method.
    Ref<UITableView> keep = self<UITableView>();
    // A copy, because computeGeometry clears sections_ and the old places are still needed for the
    // checks and for where rows slide from.
    const std::vector<Section> oldSections = sections_;
    const long oldSectionCount = long(oldSections.size());

    // Sets, so a row or section named twice in a batch is counted once.
    std::set<long> deletedSections, insertedSections, reloadedSections;
    std::map<long, std::set<long>> deletedRows, insertedRows, reloadedRows;
    // leaving is keyed by paths before the batch, arriving by paths after it. The same numbers may
    // stand in both and mean different rows.
    std::map<NSIndexPath, UITableViewRowAnimation> leaving, arriving;
    std::map<long, UITableViewRowAnimation> sectionArrival;
    for (const Update& u : updates) {
        switch (u.kind) {
        case Update::DeleteSections: deletedSections.insert(u.sections.begin(), u.sections.end()); break;
        case Update::InsertSections:
            for (long sec : u.sections) insertedSections.insert(sec), sectionArrival[sec] = u.animation;
            break;
        case Update::ReloadSections: reloadedSections.insert(u.sections.begin(), u.sections.end()); break;
        case Update::DeleteRows:
            for (NSIndexPath p : u.paths) deletedRows[p.section].insert(p.row), leaving[p] = u.animation;
            break;
        case Update::InsertRows:
            for (NSIndexPath p : u.paths) insertedRows[p.section].insert(p.row), arriving[p] = u.animation;
            break;
        case Update::ReloadRows:
            for (NSIndexPath p : u.paths) reloadedRows[p.section].insert(p.row), leaving[p] = u.animation;
            break;
        }
        // The rows of a section that goes or is reloaded leave in the section's manner. Section
        // numbers the old table did not have are passed over here.
        if (u.kind == Update::DeleteSections || u.kind == Update::ReloadSections)
            for (long sec : u.sections)
                if (sec >= 0 && sec < oldSectionCount)
                    for (long r = 0; r < long(oldSections[size_t(sec)].rowTops.size()); ++r) leaving[{sec, r}] = u.animation;
    }

    // From this call on sections_ describes the new data and oldSections the old. Mixing the two
    // up reads the wrong rows, or past the end of a list.
    computeGeometry();
    const long newSectionCount = long(sections_.size());
    std::vector<std::optional<long>> sectionMap;
    // Does not return: it throws, so the code after a failed check never runs on a half-filled
    // map.
    auto invalid = [&](const std::string& what) {
        // Leave the table consistent with the data source before reporting.
        reloadData();
        throw std::logic_error("UITableView: invalid update: " + what);
    };
    if (!mapIndices(oldSectionCount, deletedSections, insertedSections, newSectionCount, sectionMap))
        invalid("the number of sections is " + std::to_string(newSectionCount) + ", but " +
                std::to_string(oldSectionCount) + " less " + std::to_string(deletedSections.size()) + " deleted plus " +
                std::to_string(insertedSections.size()) + " inserted");

    // Old path to new path for every row that stays.
    std::map<NSIndexPath, NSIndexPath> moves;
    std::map<NSIndexPath, NSIndexPath> origins;  // new path to old path
    for (long sec = 0; sec < oldSectionCount; ++sec) {
        // The rows of a reloaded section are not matched one by one and their count is not
        // checked. The old cells leave, and the new ones are put in place by the layout below
        // without a start of their own.
        if (!sectionMap[size_t(sec)] || reloadedSections.count(sec)) continue;
        long target = *sectionMap[size_t(sec)];
        long oldRows = long(oldSections[size_t(sec)].rowTops.size());
        long newRows = long(sections_[size_t(target)].rowTops.size());
        std::vector<std::optional<long>> rowMap;
        // Deletes are looked up by the section's old number and inserts by its new one. If section
        // 0 is deleted, old section 1 is checked with deletedRows[1] and insertedRows[0].
        if (!mapIndices(oldRows, deletedRows[sec], insertedRows[target], newRows, rowMap))
            invalid("section " + std::to_string(target) + " has " + std::to_string(newRows) + " rows, but " +
                    std::to_string(oldRows) + " less " + std::to_string(deletedRows[sec].size()) + " deleted plus " +
                    std::to_string(insertedRows[target].size()) + " inserted");
        for (long r = 0; r < oldRows; ++r) {
            if (!rowMap[size_t(r)]) continue;
            NSIndexPath to{target, *rowMap[size_t(r)]};
            // A reloaded row keeps its place in the count but not its cell. Left out of moves, the
            // old cell departs, and a new one arrives at the row's new path with the same
            // animation.
            if (reloadedRows[sec].count(r)) {
                arriving[to] = leaving[{sec, r}];
                continue;
            }
            moves[{sec, r}] = to;
            // The way back from new to old path, for rows that get a cell below but had none
            // before.
            origins[to] = {sec, r};
        }
    }
    for (long sec : insertedSections)
        if (sec >= 0 && sec < newSectionCount)
            for (long r = 0; r < long(sections_[size_t(sec)].rowTops.size()); ++r)
                arriving[{sec, r}] = sectionArrival[sec];

    // Cells on screen follow their rows; the others leave.
    std::vector<std::pair<Ref<UITableViewCell>, UITableViewRowAnimation>> departing;
    std::map<NSIndexPath, Ref<UITableViewCell>> kept;
    for (auto& [path, cell] : visible_) {
        if (auto it = moves.find(path); it != moves.end()) kept.emplace(it->second, cell);
        else departing.emplace_back(cell, leaving.count(path) ? leaving[path] : UITableViewRowAnimationFade);
    }
    visible_ = std::move(kept);
    // The selection moves along with its row, and is lost when that row was deleted or reloaded.
    if (selected_) {
        auto it = moves.find(*selected_);
        selected_ = it == moves.end() ? std::nullopt : std::optional<NSIndexPath>(it->second);
    }
    touched_.reset();
    // Headers are keyed by section number, which may now mean another section, so the layout
    // builds them again.
    for (auto& [key, view] : headers_) view->removeFromSuperview();
    headers_.clear();

    // New cells come in at their start: arriving rows displaced (or clear),
    // rows that slid into view where their row was before.
    std::set<UITableViewCell*> before;
    // Tells cells that were already on screen from those the layout is about to make; the first
    // kind starts its move from where it stands now.
    for (auto& [path, cell] : visible_) before.insert(cell.get());
    // While this is set, layoutSubviews leaves the kept cells at their old frames. Without it they
    // would jump to their new places before the animation began. New cells are still placed as
    // they are made.
    holdPlacement_ = true;
    layoutSubviews();
    holdPlacement_ = false;
    CGFloat inset = rowInset();
    for (auto& [path, cell] : visible_) {
        if (before.count(cell.get())) continue;
        if (auto a = arriving.find(path); a != arriving.end()) {
            // The layout has already put this cell in its place, so it is simply there.
            if (a->second == UITableViewRowAnimationNone) continue;
            // Left and Right slide in fully visible; the other manners also start clear and fade
            // in.
            cell->setFrame(displaced(cell->frame(), a->second));
            if (a->second == UITableViewRowAnimationFade || a->second == UITableViewRowAnimationTop ||
                a->second == UITableViewRowAnimationBottom)
                cell->setAlpha(0);
        } else if (auto o = origins.find(path); o != origins.end()) {
            // This row was off screen and has been drawn into sight, so it starts at its old
            // place, read from the old measurements. With 44-point rows and row 0 deleted, old row
            // 10 starts at 440 and slides to 396.
            const Section& s = oldSections[size_t(o->second.section)];
            size_t row = size_t(o->second.row);
            cell->setFrame(CGRectMake(inset, s.rowTops[row], bounds().size.width - 2 * inset, s.rowHeights[row]));
        }
    }

    // Departing cells are no longer in visible_, so this list, copied into the completion block,
    // keeps hold of them until they have slid away.
    std::vector<Ref<UITableViewCell>> gone;
    for (auto& [cell, animation] : departing) gone.push_back(cell);
    UIView::animateWithDuration(
        kRowAnimationDuration,
        [&] {
            // The animation's end state: cells in the table go to their measured places at full
            // alpha, departing ones slide off or fade.
            for (auto& [path, cell] : visible_) {
                placeCell(cell, path);
                cell->setAlpha(1);
            }
            for (auto& [cell, animation] : departing) {
                if (animation == UITableViewRowAnimationNone) continue;
                cell->setFrame(displaced(cell->frame(), animation));
                if (animation != UITableViewRowAnimationLeft && animation != UITableViewRowAnimationRight) cell->setAlpha(0);
            }
        },
        [weak = Weak<UITableView>(keep), gone](bool) {
            // The table may be gone by the time the animation ends; then the cells are just taken
            // out of their superview.
            auto table = weak.lock();
            for (const Ref<UITableViewCell>& cell : gone) {
                // A cell that faded out would otherwise come back from the pool invisible.
                cell->setAlpha(1);
                if (table) table->recycle(cell);
                else cell->removeFromSuperview();
            }
        });
    // Rows whose animation is None leave at once.
    for (auto& [cell, animation] : departing)
        if (animation == UITableViewRowAnimationNone) cell->setHidden(true);
    setNeedsLayout();
}

long UITableView::numberOfSections() const {
    ensureGeometry();
    return long(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) const {
    ensureGeometry();
    // A section that does not exist has no rows rather than being an error.
    return section >= 0 && section < long(sections_.size()) ? long(sections_[size_t(section)].rowTops.size()) : 0;
}

// --- Geometry ----------------------------------------------------------------------

void UITableView::ensureGeometry() const {
    // Rows and grouped footers that wrap text were measured for one width: a
    // table made wider or narrower (a turn) measures them all again. A row
    // left with its old height until it came into sight would move what is
    // on screen whenever something measured it, a reload, a row added or
    // the rows a finger drags in.
    const bool turned = geometryWidth_ > 0 && bounds().size.width != geometryWidth_;
    if (geometryValid_ && !turned) return;
    // The place is taken from the rows as the reader saw them, at the old
    // width (and before a reload asked for since); one already kept is
    // where the reader still is.
    if (turned && !keptPlace_) keptPlace_ = placeOnScreen();
    computeGeometry();
    // The place stays kept after this, so a second turn before the next layout returns to the same
    // row instead of one worked out from a half-finished state. layoutSubviews, or a scroll to
    // another offset, clears it.
    if (keptPlace_) returnToPlace();
}

// Ties the view's top edge to a row and the share of its height above the edge, which still means
// the same once heights change. With 44-point rows from 0 and the edge at 110, that is row 2 (top
// 88) and a share of 22 / 44 = 0.5. The result is empty when no section has rows.
std::optional<UITableView::Place> UITableView::placeOnScreen() const {
    const CGFloat edge = contentOffset().y;
    std::optional<Place> pastTheEnd;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (s.rowTops.empty()) continue;
        const NSIndexPath last{long(i), long(s.rowTops.size()) - 1};
        if (s.rowsBottom() <= edge) {
            // Used if no later section has rows reaching below the edge: the view is then scrolled
            // past the last row, and the distance is kept in points.
            pastTheEnd = Place{last, 1, edge - s.rowsBottom()};
            continue;
        }
        auto after = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), edge);
        const size_t r = after == s.rowTops.begin() ? 0 : size_t(after - s.rowTops.begin()) - 1;
        const CGFloat top = s.rowTops[r], height = s.rowHeights[r];
        // The edge is in the space above the section's first row, so the distance is negative: at
        // the very top of a 22-point header it is -22.
        if (edge < top) return Place{{long(i), long(r)}, 0, edge - top};
        return Place{{long(i), long(r)}, height > 0 ? (edge - top) / height : 0, 0};
    }
    return pastTheEnd;
}

void UITableView::returnToPlace() const {
    const Place place = *keptPlace_;
    const NSIndexPath path = place.row;
    // The row may be gone if the data changed meanwhile. The place is then forgotten and the
    // offset left as it is.
    if (path.section >= long(sections_.size()) || path.row >= long(sections_[size_t(path.section)].rowTops.size())) {
        keptPlace_.reset();
        return;
    }
    const Section& s = sections_[size_t(path.section)];
    // Half way down a row that now starts at 120 and is 60 tall comes to 120 + 0.5 * 60 = 150. One
    // of share and beyond is zero unless the place was past the last row, where share is 1 and
    // beyond counts from its foot.
    const CGFloat wanted =
        s.rowTops[size_t(path.row)] + place.share * s.rowHeights[size_t(path.row)] + place.beyond;
    const CGFloat y = std::clamp(wanted, minimumContentOffset().y, maximumContentOffset().y);
    auto* self = const_cast<UITableView*>(this);
    // Tells setContentOffset that this scroll is the table's own; otherwise it would clear the
    // very place being returned to.
    returningToPlace_ = true;
    self->setContentOffset(CGPointMake(contentOffset().x, y));
    returningToPlace_ = false;
}

void UITableView::setContentOffset(CGPoint offset) {
    // A scroll to somewhere else means the reader has moved on, so the kept place no longer holds.
    // Setting the offset it already has changes nothing and keeps the place.
    if (!returningToPlace_ && offset != contentOffset()) keptPlace_.reset();
    UIScrollView::setContentOffset(offset);
}

void UITableView::computeGeometry() const {
    // Marked valid before anyone is asked: a data source or delegate that asks the table about its
    // rows from inside a callback then reads what is built so far, instead of starting the
    // measurement again without end. The width is noted here too, as grouped footers are measured
    // with it.
    geometryValid_ = true;
    geometryWidth_ = bounds().size.width;
    sections_.clear();
    auto* self = const_cast<UITableView*>(this);
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    bool grouped = style_ == UITableViewStyleGrouped;
    // y runs down the content; a section starts where the one before it ended.
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    long count = source ? std::max(0L, source->numberOfSectionsInTableView(*self)) : 0;
    for (long s = 0; s < count; ++s) {
        Section section;
        section.top = y;
        section.headerTitle = source->tableViewTitleForHeaderInSection(*self, s);
        section.footerTitle = source->tableViewTitleForFooterInSection(*self, s);
        std::optional<CGFloat> header = delegate ? delegate->tableViewHeightForHeaderInSection(*self, s) : std::nullopt;
        std::optional<CGFloat> footer = delegate ? delegate->tableViewHeightForFooterInSection(*self, s) : std::nullopt;
        // Asked merely to learn whether a view exists, and just when no height was given. The view
        // is not kept: headerViewFor asks for it again, so the delegate may have to build it
        // twice.
        bool headerView = delegate && !header && delegate->tableViewViewForHeaderInSection(*self, s);
        bool footerView = delegate && !footer && delegate->tableViewViewForFooterInSection(*self, s);
        // A height from the delegate wins, even zero. Otherwise, with the starting heights, a
        // grouped header is 46 tall with a title and 10 without, and a plain one is 22, or 0 when
        // it has neither title nor view.
        if (header) section.headerHeight = *header;
        else if (grouped) section.headerHeight = section.headerTitle.empty() ? sectionHeaderHeight_ : kGroupedTitleHeight;
        else section.headerHeight = section.headerTitle.empty() && !headerView ? 0 : sectionHeaderHeight_;
        if (footer) section.footerHeight = *footer;
        else if (grouped)
            section.footerHeight = section.footerTitle.empty() ? sectionFooterHeight_
                                                               : groupedFooterHeight(section.footerTitle, geometryWidth_);
        else section.footerHeight = section.footerTitle.empty() && !footerView ? 0 : sectionFooterHeight_;
        long rows = std::max(0L, source->tableViewNumberOfRowsInSection(*self, s));
        // Read after the header's height is set, since the rows start beneath the header.
        CGFloat rowY = section.rowsTop();
        section.rowTops.reserve(size_t(rows));
        section.rowHeights.reserve(size_t(rows));
        for (long r = 0; r < rows; ++r) {
            std::optional<CGFloat> h = delegate ? delegate->tableViewHeightForRowAtIndexPath(*self, {s, r}) : std::nullopt;
            // No row is shorter than zero, so rowTops never runs backwards. The binary searches in
            // it depend on that.
            CGFloat height = std::max<CGFloat>(0, h.value_or(rowHeight_));
            section.rowTops.push_back(rowY);
            section.rowHeights.push_back(height);
            rowY += height;
        }
        y = section.bottom();
        sections_.push_back(std::move(section));
    }
    if (grouped && !sections_.empty()) y += kGroupedGap;
    if (tableFooterView_) y += tableFooterView_->frame().size.height;
    // Kept apart from the content size because layoutSubviews puts the table's footer view at the
    // foot of it.
    contentHeight_ = y;
    self->setContentSize(CGSizeMake(bounds().size.width, contentHeight_));
}

bool UITableView::validPath(NSIndexPath path) const {
    // Measures first if needed, so a path is judged by the counts the data source gives now rather
    // than by those before a reload.
    ensureGeometry();
    return path.section >= 0 && path.section < long(sections_.size()) && path.row >= 0 &&
           path.row < long(sections_[size_t(path.section)].rowTops.size());
}

CGFloat UITableView::rowInset() const { return style_ == UITableViewStyleGrouped ? kGroupedInset : 0; }

CGRect UITableView::rectForSection(long section) const {
    ensureGeometry();
    if (section < 0 || section >= long(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(section)];
    return CGRectMake(0, s.top, bounds().size.width, s.bottom() - s.top);
}

// Centres the line in the band, then shifts it just enough to hold its ink. With a 22-point band
// and a 20-point line the middle is 1. Ink from -3 to 17 allows tops from 3 to 5, so the title
// goes to 3.
CGFloat UITableView::plainHeaderTitleTop(std::string_view title, const Ref<UIFont>& font, CGFloat width,
                                         CGFloat height) {
    if (!font) return 0;
    const CGFloat line = font->lineHeight();
    const CGFloat middle = std::floor((height - line) / 2);
    const std::optional<InkRows> ink = inkRows(title, font, width);
    if (!ink) return middle;
    // On whole points, which are whole pixels on every screen: a line set
    // between pixels smears its faint edges into the next one.
    const CGFloat lowest = std::ceil(-ink->top), highest = std::floor(height - ink->bottom);
    if (middle < lowest) return lowest;
    // When the ink is taller than the band, lowest is greater than highest. The upper limit wins,
    // so the marks on top are kept and the foot is cut.
    if (middle > highest) return std::max(lowest, highest);
    return middle;
}

// Where the header rests in the content. A plain table's header may show further down while its
// section scrolls by; layoutSubviews works that out.
CGRect UITableView::rectForHeaderInSection(long section) const {
    ensureGeometry();
    if (section < 0 || section >= long(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(section)];
    return CGRectMake(0, s.top, bounds().size.width, s.headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section) const {
    ensureGeometry();
    if (section < 0 || section >= long(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(section)];
    return CGRectMake(0, s.rowsBottom(), bounds().size.width, s.footerHeight);
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath path) const {
    if (!validPath(path)) return CGRectZero;
    const Section& s = sections_[size_t(path.section)];
    // Spans the full width of the table; the grouped inset and the index column are taken off in
    // placeCell.
    return CGRectMake(0, s.rowTops[size_t(path.row)], bounds().size.width, s.rowHeights[size_t(path.row)]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
    ensureGeometry();
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // Points on headers, footers and gaps belong to no row. Just y is looked at, so a touch in
        // a grouped table's side margin still finds the row beside it.
        if (point.y < s.rowsTop() || point.y >= s.rowsBottom()) continue;
        // Finds the first row starting below the point; the one before it holds the point. With
        // tops 22, 66 and 110, y 70 finds 110 and gives row 1. If rows without height share a top
        // with a visible one, the last of them is taken, which is the one with height.
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), point.y);
        if (it == s.rowTops.begin()) return std::nullopt;
        return NSIndexPath{long(i), long(it - s.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) const {
    ensureGeometry();
    std::vector<NSIndexPath> out;
    CGFloat top = CGRectGetMinY(rect), bottom = CGRectGetMaxY(rect);
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // Edges that merely touch do not count, and rows without height are left out. With
        // 44-point rows from 0, a rect from 44 to 132 gives rows 1 and 2.
        if (s.rowsBottom() <= top || s.rowsTop() >= bottom) continue;
        auto first = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), top);
        size_t r = first == s.rowTops.begin() ? 0 : size_t(first - s.rowTops.begin()) - 1;
        for (; r < s.rowTops.size() && s.rowTops[r] < bottom; ++r)
            if (s.rowHeights[r] > 0 && s.rowTops[r] + s.rowHeights[r] > top) out.push_back({long(i), long(r)});
    }
    return out;
}

// --- Cells ---------------------------------------------------------------------------

Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) return nullptr;
    // The cell put back last is handed out first. A null result above means the caller must make a
    // new cell.
    Ref<UITableViewCell> cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::recycle(const Ref<UITableViewCell>& cell) {
    // Both sets go by the cell's address. Forgotten here, the cell is asked again whether its
    // drawing reaches out when it shows another row.
    rowsAsked_.erase(cell.get());
    rowsReachingOut_.erase(cell.get());
    cell->removeFromSuperview();
    // The handlers point at this table, and a cell in the pool or kept by a screen must not act on
    // it any more.
    cell->setAccessoryHandler(nullptr);
    cell->setDeleteHandler(nullptr);
    cell->setEditingControlHandler(nullptr);
    // Without an identifier the cell could not be found again, so it is not pooled.
    if (cell->reuseIdentifier().empty()) return;
    auto& pool = pool_[cell->reuseIdentifier()];
    if (pool.size() < kPoolLimit) pool.push_back(cell);
}

Ref<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath path) {
    // Brings the cells up to date with the offset and data first. A row out of sight has no cell
    // and gives null.
    layoutIfNeeded();
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
    for (const auto& [path, visible] : visible_)
        if (visible.get() == &cell) return path;
    return std::nullopt;
}

std::vector<Ref<UITableViewCell>> UITableView::visibleCells() {
    layoutIfNeeded();
    std::vector<Ref<UITableViewCell>> out;
    for (const auto& [path, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<NSIndexPath> out;
    for (const auto& [path, cell] : visible_) out.push_back(path);
    return out;
}

// Gives nothing when the table is in no window, when no view inside a cell on screen is first
// responder, or when that cell's row is no longer in the data, so the layout does not keep a cell
// for a row that has gone.
std::optional<NSIndexPath> UITableView::rowHoldingFirstResponder() const {
    UIWindow* window = windowPointer();
    auto* first = window ? dynamic_cast<UIView*>(window->firstResponder().get()) : nullptr;
    if (!first) return std::nullopt;
    for (const auto& [path, cell] : visible_)
        if (first->isDescendantOfView(cell.get())) return validPath(path) ? std::optional(path) : std::nullopt;
    return std::nullopt;
}

void UITableView::placeCell(const Ref<UITableViewCell>& cell, NSIndexPath path) {
    CGRect r = rectForRowAtIndexPath(path);
    CGFloat inset = rowInset();
    // The section index keeps a column of its own: accessories stay left of it.
    CGFloat indexColumn = index_ && style_ == UITableViewStylePlain ? kIndexWidth : 0;
    // In a plain table 320 points wide with an index, a row is 320 - 30 = 290 wide; in a grouped
    // one it starts at x 10 and is 300 wide.
    cell->setFrame(CGRectMake(r.origin.x + inset, r.origin.y, r.size.width - 2 * inset - indexColumn, r.size.height));
    if (style_ == UITableViewStyleGrouped) {
        long rows = numberOfRowsInSection(path.section);
        using P = UITableViewCell::GroupPosition;
        // A lone row is both first and last, so Single must be tested before Top and Bottom.
        cell->setGroupPosition(rows == 1 ? P::Single : path.row == 0 ? P::Top : path.row == rows - 1 ? P::Bottom : P::Middle);
    } else {
        cell->setGroupPosition(UITableViewCell::GroupPosition::None);
        CGColor line = separatorColor_ ? separatorColor_->CGColor() : CGColor::gray(0.88);
        // No separator is drawn as the same colour fully clear, so the cell needs no second
        // setting.
        cell->setSeparatorColor(separatorStyle_ == UITableViewCellSeparatorStyleNone ? line.copyWithAlpha(0) : line);
    }
}

void UITableView::drawRect(CGRect) {
    // Drawn before the rows, once everything is laid out: each row on
    // screen is asked when it first shows and when its size changes. A row
    // once drawn so stays so while it shows (its text may change without a
    // new size); one that keeps its drawing to itself is left as it is.
    for (const auto& [path, cell] : visible_) {
        const CGSize size = cell->bounds().size;
        // try_emplace adds the cell with its size, or finds the entry already there. A cell known
        // at this size is passed over; a new size is noted and the cell asked once more.
        auto [asked, fresh] = rowsAsked_.try_emplace(cell.get(), size);
        if (!fresh && asked->second == size) continue;
        asked->second = size;
        if (rowsReachingOut_.count(cell.get()) || cell->clipsToBounds() || !cell->drawingReachesOutOfRow()) continue;
        rowsReachingOut_.insert(cell.get());
    }
}

// The other half of drawRect's finding: a row listed there is cut at its bounds, and the ink view
// draws what sticks out.
bool UITableView::keepsSubviewToItsBounds(const UIView& subview) const { return rowsReachingOut_.count(&subview) > 0; }

void UITableView::placeRowInk() {
    if (!rowInk_) rowInk_ = make<RowInkView>([this](CGContext& c) { drawInkReachingOutOfRows(c); });
    // The bounds move with the scroll offset, so the view covers the part of the table in sight,
    // not its whole content.
    rowInk_->setFrame(bounds());
    // Right above the topmost row.
    const std::vector<Ref<UIView>>& views = subviews();
    size_t above = 0;
    for (size_t i = 0; i < views.size(); ++i)
        if (dynamic_cast<UITableViewCell*>(views[i].get())) above = i + 1;
    auto at = std::find(views.begin(), views.end(), rowInk_);
    const bool placed = at != views.end() && size_t(at - views.begin()) + 1 == above;
    if (!placed) insertSubviewAtIndex(rowInk_, above);
}

void UITableView::drawInkReachingOutOfRows(CGContext& c) {
    // As far as the renderer lets any ink reach out of a view.
    constexpr CGFloat kReach = 32;
    const CGPoint origin = rowInk_->frame().origin;
    const CGFloat width = rowInk_->bounds().size.width;
    for (const auto& [path, cell] : visible_) {
        // A row in an animation would be drawn here where it is headed, not
        // where it shows: its marks wait until it rests.
        if (!rowsReachingOut_.count(cell.get()) || cell->superviewPointer() != this ||
            detail::Animator::shared().isAnimating(*cell))
            continue;
        // From the table's coordinates to the ink view's, whose origin follows the scrolling.
        const CGRect row = CGRectOffset(cell->frame(), -origin.x, -origin.y);
        // A band at a time: what lies far from it (the middle of a tall
        // post) is not drawn again.
        for (CGRect band : {CGRectMake(0, CGRectGetMinY(row) - kReach, width, kReach),
                            CGRectMake(0, CGRectGetMaxY(row), width, kReach)}) {
            c.saveGState();
            // The whole row is rendered below, and this clip lets through just the band. For a row
            // from 100 to 144 the bands are 68 to 100 and 144 to 176, so the row's own area is not
            // drawn twice.
            c.clipToRect(band);
            // The layer draws from its own origin, so that origin is moved to the row's corner.
            // The state saved above undoes both this and the clip before the next band.
            c.translateCTM(row.origin.x, row.origin.y);
            // Drawn alone, the row is not kept to its bounds.
            cell->layer()->renderInContext(c);
            c.restoreGState();
        }
    }
}

// Builds the view the first time and then returns the stored one, until layoutSubviews finds it
// out of sight or a reload clears it. The section must exist: it is not checked here.
Ref<UIView> UITableView::headerViewFor(long section, bool footer) {
    auto key = std::make_pair(section, footer);
    if (auto it = headers_.find(key); it != headers_.end()) return it->second;
    auto delegate = tableDelegate_.lock();
    Ref<UIView> view = delegate ? (footer ? delegate->tableViewViewForFooterInSection(*this, section)
                                          : delegate->tableViewViewForHeaderInSection(*this, section))
                                : nullptr;
    const Section& s = sections_[size_t(section)];
    const std::string& title = footer ? s.footerTitle : s.headerTitle;
    // The delegate's view goes before a plain title. With neither, nothing is stored, so the
    // delegate is asked again at the next layout.
    if (!view && !title.empty()) view = make<SectionTitleView>(title, style_ == UITableViewStyleGrouped, footer);
    if (view) headers_[key] = view;
    return view;
}

void UITableView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIScrollView::resizeSubviewsWithOldSize(oldSize);
    // The header and footer span the table from the moment its width
    // changes, not from its next layout: a screen that fits the bars inside
    // its header on a turn measures them against the new width, and the
    // header's own resize at layout would add the difference to them again.
    const CGFloat width = bounds().size.width;
    for (const Ref<UIView>& view : {tableHeaderView_, tableFooterView_})
        if (view && view->frame().size.width != width) {
            CGRect frame = view->frame();
            frame.size.width = width;
            view->setFrame(frame);
        }
}

void UITableView::layoutSubviews() {
    // Comes first because measuring after a turn can scroll the table back to the reader's row,
    // and the bounds read below must include that.
    ensureGeometry();
    // Laid out at its width, the table shows the place kept through a turn;
    // from now on the offset alone says where the reader is.
    keptPlace_.reset();
    Ref<UITableView> keep = self<UITableView>();
    CGRect b = bounds();
    if (contentSize().width != b.size.width) setContentSize(CGSizeMake(b.size.width, contentHeight_));
    // Fewer rows, or room the keyboard gave back, leave no page scrolled
    // past the last row.
    settleWithinContent();
    // Settling may have changed the offset, so the bounds are read again. The old ones would pick
    // the wrong rows.
    b = bounds();
    if (tableHeaderView_)
        tableHeaderView_->setFrame(CGRectMake(0, 0, b.size.width, tableHeaderView_->frame().size.height));
    if (tableFooterView_)
        tableFooterView_->setFrame(CGRectMake(0, contentHeight_ - tableFooterView_->frame().size.height, b.size.width,
                                              tableFooterView_->frame().size.height));

    // Rows on screen get cells; rows that left give theirs back, but for the
    // one whose cell holds the field being typed into: taken from the
    // window, the field would lose the keyboard while the table scrolls it
    // back (as it does when the keyboard comes up over it).
    std::vector<NSIndexPath> wanted = indexPathsForRowsInRect(b);
    if (std::optional<NSIndexPath> typing = rowHoldingFirstResponder();
        typing && std::find(wanted.begin(), wanted.end(), *typing) == wanted.end())
        wanted.push_back(*typing);
    std::map<NSIndexPath, Ref<UITableViewCell>> next;
    for (NSIndexPath path : wanted)
        if (auto it = visible_.find(path); it != visible_.end()) next.emplace(path, it->second);
    // Cells are given back before new ones are asked for, so the data source can take up the ones
    // that just scrolled out instead of making more.
    for (auto& [path, cell] : visible_)
        if (!next.count(path)) recycle(cell);
    visible_ = std::move(next);
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    Weak<UITableView> weak = keep;
    for (NSIndexPath path : wanted) {
        if (visible_.count(path) || !source) continue;
        Ref<UITableViewCell> cell = source->tableViewCellForRowAtIndexPath(*this, path);
        // The row stays empty and is asked for again at the next layout.
        if (!cell) continue;
        // Stored before it is set up, so that the calls below can find the cell's path if they
        // look for it.
        visible_.emplace(path, cell);
        // A pooled cell may have been hidden by an update whose animation was None.
        cell->setHidden(false);
        placeCell(cell, path);
        cell->setSelected(selected_ == path);
        configureEditing(cell, path);
        if (delegate) cell->setIndentationLevel(delegate->tableViewIndentationLevelForRowAtIndexPath(*this, path));
        Weak<UITableViewCell> weakCell = cell;
        // The cell owns this handler, so strong references to cell or table would keep them alive
        // in a circle. The path is looked up at the tap, not stored: after a row is inserted above
        // it, the cell of row 3 shows row 4.
        cell->setAccessoryHandler([weak, weakCell] {
            auto table = weak.lock();
            auto c = weakCell.lock();
            if (!table || !c) return;
            if (auto p = table->indexPathForCell(*c))
                if (auto d = table->tableDelegate_.lock()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*table, *p);
        });
        cell->setDeleteHandler([weak, weakCell] {
            auto table = weak.lock();
            auto c = weakCell.lock();
            if (!table || !c) return;
            if (auto p = table->indexPathForCell(*c)) table->commitEditing(UITableViewCellEditingStyleDelete, *p);
        });
        cell->setEditingControlHandler([weak, weakCell] {
            auto table = weak.lock();
            auto c = weakCell.lock();
            if (table && c) table->editingControlTapped(*c);
        });
        // At the very back, so a new row does not cover headers, the index or what a screen laid
        // on top.
        insertSubviewAtIndex(cell, 0);
        // Last, once frame, selection and editing are set, so what the delegate changes on the
        // cell is not overwritten by the steps above.
        if (delegate) delegate->tableViewWillDisplayCellForRowAtIndexPath(*this, cell, path);
    }
    // A dragged cell follows the finger and is not put back. During an update kept cells wait for
    // the animation to move them.
    if (!holdPlacement_)
        for (auto& [path, cell] : visible_)
            if (!move_ || cell != move_->cell) placeCell(cell, path);
    placeRowInk();

    // Headers and footers; a plain table's header stays at the top while its
    // section is on screen, over the rows and the table's other headers so
    // it covers the rows scrolling under it; beneath what a screen laid over
    // the table (a dimming while its search field is typed in), which a
    // header built again by a reload must not come through.
    auto placeOverOwnViews = [this](const Ref<UIView>& view) {
        Ref<UIView> topmost;
        for (const Ref<UIView>& subview : subviews()) {
            if (subview == view) continue;
            const bool own = dynamic_cast<UITableViewCell*>(subview.get()) || subview == tableHeaderView_ ||
                             subview == tableFooterView_ || subview == rowInk_ ||
                             std::any_of(headers_.begin(), headers_.end(),
                                         [&](const auto& entry) { return entry.second == subview; });
            // Subviews run from back to front, so the last match is the topmost. The index is not
            // counted as own; it is brought to the front at the end.
            if (own) topmost = subview;
        }
        if (topmost) insertSubviewAboveSubview(view, topmost);
        else insertSubviewAtIndex(view, 0);
    };
    std::map<std::pair<long, bool>, bool> shown;
    for (long i = 0; i < long(sections_.size()); ++i) {
        const Section& s = sections_[size_t(i)];
        for (bool footer : {false, true}) {
            CGFloat top = footer ? s.rowsBottom() : s.top;
            CGFloat height = footer ? s.footerHeight : s.headerHeight;
            if (height <= 0) continue;
            // The header sticks to the top edge but does not leave its section. For a section from
            // 100 to 500 with a 22-point header, an edge at 50 gives 100, at 200 gives 200 and at
            // 490 gives 478, pushed up by the next section. std::max keeps the upper limit from
            // falling below the lower one, which std::clamp does not allow.
            if (!footer && style_ == UITableViewStylePlain)
                top = std::clamp(b.origin.y + contentInset().top, s.top, std::max(s.top, s.bottom() - height));
            CGRect r = CGRectMake(0, top, b.size.width, height);
            if (!CGRectIntersectsRect(r, b)) continue;
            Ref<UIView> view = headerViewFor(i, footer);
            if (!view) continue;
            view->setFrame(r);
            // Plain headers are raised again at every layout, because rows and other headers may
            // have been added since. Other views are put in order just when they join the table.
            if (view->superviewPointer() != this || (!footer && style_ == UITableViewStylePlain)) placeOverOwnViews(view);
            shown[{i, footer}] = true;
        }
    }
    for (auto it = headers_.begin(); it != headers_.end();) {
        // A header or footer out of sight is dropped, not pooled, and built again when it returns.
        if (!shown.count(it->first)) {
            it->second->removeFromSuperview();
            it = headers_.erase(it);
        } else {
            ++it;
        }
    }
    if (index_) {
        // Moves with the bounds, so it stands still on screen while the rows scroll under it.
        index_->setFrame(CGRectMake(b.origin.x + b.size.width - kIndexWidth, b.origin.y, kIndexWidth, b.size.height));
        bringSubviewToFront(index_);
    }
}

// --- Selection and scrolling ---------------------------------------------------------------

void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> path, bool animated, UITableViewScrollPosition position) {
    if (selected_ && selected_ != path)
        if (auto it = visible_.find(*selected_); it != visible_.end()) it->second->setSelected(false, animated);
    // A null path or one that does not exist ends here, with the selection cleared. The delegate
    // hears nothing from this method; userSelect tells it about taps.
    selected_.reset();
    if (!path || !validPath(*path)) return;
    selected_ = path;
    // Scrolling comes first, so that after an unanimated scroll the row's cell exists for the next
    // line. If the cell comes later, layoutSubviews marks it selected when it is made.
    if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(*path, position, animated);
    if (auto cell = cellForRowAtIndexPath(*path)) cell->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath path, bool animated) {
    if (selected_ == path) selected_.reset();
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(false, animated);
}

void UITableView::scrollToRowAtIndexPath(NSIndexPath path, UITableViewScrollPosition position, bool animated) {
    if (!validPath(path)) return;
    CGRect r = rectForRowAtIndexPath(path);
    CGFloat height = bounds().size.height;
    CGPoint offset = contentOffset();
    switch (position) {
    case UITableViewScrollPositionTop: offset.y = r.origin.y; break;
    case UITableViewScrollPositionMiddle: offset.y = CGRectGetMidY(r) - height / 2; break;
    case UITableViewScrollPositionBottom: offset.y = CGRectGetMaxY(r) - height; break;
    // No fixed place is asked for, so the table scrolls just as far as it takes to show the row.
    case UITableViewScrollPositionNone: scrollRectToVisible(r, animated); return;
    }
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    // A row near the end cannot always reach the place asked for. Without insets, with 1000 points
    // of content in a 460-point view, a row at 900 asked to the top stops at 540.
    offset.y = std::clamp(offset.y, min.y, max.y);
    setContentOffset(offset, animated);
}

void UITableView::scrollToSectionOfIndexTitle(long index) {
    auto source = dataSource_.lock();
    if (!source) return;
    // Asked afresh, so the title handed back to the data source is its current one; an index the
    // new list does not have is dropped.
    std::vector<std::string> titles = source->sectionIndexTitlesForTableView(*this);
    if (index < 0 || index >= long(titles.size())) return;
    long section = source->tableViewSectionForSectionIndexTitleAtIndex(*this, titles[size_t(index)], index);
    if (section < 0 || section >= numberOfSections()) return;
    CGPoint offset{contentOffset().x, rectForSection(section).origin.y};
    offset.y = std::clamp(offset.y, minimumContentOffset().y, maximumContentOffset().y);
    // Not animated, so the table keeps up with a finger sliding along the index.
    setContentOffset(offset, false);
}

void UITableView::unhighlight() {
    if (!touched_) return;
    // A row that is already selected keeps its look.
    if (auto it = visible_.find(*touched_); it != visible_.end() && selected_ != *touched_) it->second->setHighlighted(false);
    touched_.reset();
}

void UITableView::userSelect(NSIndexPath path) {
    Ref<UITableView> keep = self<UITableView>();
    auto delegate = tableDelegate_.lock();
    // The delegate may refuse by giving no path, or send the selection to another row. The touched
    // row loses its highlight in each case, and a path that does not exist counts as a refusal.
    std::optional<NSIndexPath> target = delegate ? delegate->tableViewWillSelectRowAtIndexPath(*this, path) : path;
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setHighlighted(false);
    if (!target || !validPath(*target)) return;
    if (selected_ && *selected_ != *target) {
        // Copied, because deselecting clears selected_ and the delegate must still be told which
        // row it was. The old row's messages come before the new row's.
        NSIndexPath previous = *selected_;
        deselectRowAtIndexPath(previous, false);
        if (delegate) delegate->tableViewDidDeselectRowAtIndexPath(*this, previous);
    }
    selectRowAtIndexPath(*target, false, UITableViewScrollPositionNone);
    if (delegate) delegate->tableViewDidSelectRowAtIndexPath(*this, *target);
}

// --- Touches: selection, swipes and moves ---------------------------------------------

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    touched_.reset();
    swipeStart_.reset();
    const UITouch& touch = *touches.front();
    CGPoint point = touch.locationInView(this);
    if (swiped_) {
        // A touch anywhere but on the button puts the button away.
        endSwipe();
        return;
    }
    // The reorder control is tried before selection, so a touch on it starts a drag and does not
    // highlight the row.
    if (editing_) {
        if (Ref<UITableViewCell> cell = cellWithReorderControl(touch.view().get()))
            if (auto path = indexPathForCell(*cell)) {
                beginMove(cell, *path, point);
                return;
            }
    }
    std::optional<NSIndexPath> path = indexPathForRowAtPoint(point);
    if (!path) return;
    // Noted before the selection check, so rows can be swiped in a table that does not allow
    // selection.
    if (!editing_) swipeStart_ = point;
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    // The row is highlighted now but selected when the finger lifts over it.
    touched_ = path;
    if (auto it = visible_.find(*path); it != visible_.end()) it->second->setHighlighted(true);
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    CGPoint point = touches.front()->locationInView(this);
    if (move_) {
        continueMove(point);
        return;
    }
    if (swipeStart_) {
        CGFloat dx = point.x - swipeStart_->x, dy = point.y - swipeStart_->y;
        // The finger must go at least 20 points sideways and more than twice as far as it goes up
        // or down. 30 across and 10 down is a swipe; 30 across and 15 down is not.
        if (std::fabs(dx) >= kSwipeDistance && std::fabs(dx) > 2 * std::fabs(dy)) {
            std::optional<NSIndexPath> path = indexPathForRowAtPoint(*swipeStart_);
            // Cleared so that one touch makes one swipe at most, for the row where the finger came
            // down.
            swipeStart_.reset();
            unhighlight();
            if (path) beginSwipe(*path);
            return;
        }
    }
    // Once the finger leaves the row the touch no longer selects, even if it comes back.
    if (touched_ && indexPathForRowAtPoint(point) != touched_) unhighlight();
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    swipeStart_.reset();
    if (move_) {
        endMove(true);
        return;
    }
    if (touches.empty() || !touched_) return;
    NSIndexPath path = *touched_;
    touched_.reset();
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == path) userSelect(path);
    else if (auto it = visible_.find(path); it != visible_.end()) it->second->setHighlighted(false);
}

void UITableView::touchesCancelled(const UITouchSet&, UIEvent*) {
    swipeStart_.reset();
    if (move_) endMove(false);
    unhighlight();
}

// --- Editing ----------------------------------------------------------------------------

void UITableView::commitEditing(UITableViewCellEditingStyle style, NSIndexPath path) {
    Ref<UITableView> keep = self<UITableView>();
    // Taken before the data source acts: it will usually delete the row, and then the path no
    // longer names it. The delegate is told the saved path at the end.
    std::optional<NSIndexPath> swiped = std::exchange(swiped_, std::nullopt);
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
    // The table removes nothing itself. The data source changes its data and then calls the
    // matching insert or delete method.
    if (auto source = dataSource_.lock()) source->tableViewCommitEditingStyleForRowAtIndexPath(*this, style, path);
    // Pairs with the message beginSwipe sent, so a delete through the minus button does not send
    // it.
    if (swiped)
        if (auto delegate = tableDelegate_.lock()) delegate->tableViewDidEndEditingRowAtIndexPath(*this, *swiped);
}

void UITableView::editingControlTapped(UITableViewCell& cell) {
    std::optional<NSIndexPath> path = indexPathForCell(cell);
    if (!path) return;
    if (cell.editingStyle() == UITableViewCellEditingStyleInsert) {
        commitEditing(UITableViewCellEditingStyleInsert, *path);
        return;
    }
    // A minus brings up this row's "Delete" button (or puts it away), and
    // puts away any other row's.
    bool showing = !cell.showingDeleteConfirmation();
    for (auto& [other, visible] : visible_)
        if (visible.get() != &cell) visible->setShowingDeleteConfirmation(false);
    cell.setShowingDeleteConfirmation(showing);
}

void UITableView::beginSwipe(NSIndexPath path) {
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    // A delete button is useless without a data source to carry it out, so none is shown.
    if (!source || !source->tableViewCanEditRowAtIndexPath(*this, path)) return;
    if (delegate && delegate->tableViewEditingStyleForRowAtIndexPath(*this, path) != UITableViewCellEditingStyleDelete)
        return;
    auto it = visible_.find(path);
    if (it == visible_.end()) return;
    Ref<UITableView> keep = self<UITableView>();
    // Set before the delegate is told, so the check below can see whether that call ended the
    // swipe, for instance by reloading. The cell is looked up again for the same reason.
    swiped_ = path;
    if (delegate) delegate->tableViewWillBeginEditingRowAtIndexPath(*this, path);
    if (swiped_ == path)
        if (auto cell = visible_.find(path); cell != visible_.end()) cell->second->setShowingDeleteConfirmation(true);
}

void UITableView::endSwipe() {
    if (!swiped_) return;
    // Cleared before the delegate hears of it, so a call back into this method finds no swipe and
    // returns.
    NSIndexPath path = *std::exchange(swiped_, std::nullopt);
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
    if (auto delegate = tableDelegate_.lock()) delegate->tableViewDidEndEditingRowAtIndexPath(*this, path);
}

// --- Moving rows -------------------------------------------------------------------------

namespace {

// Where the row at path ends up when the row at from moves to to.
NSIndexPath pathAfterMove(NSIndexPath path, NSIndexPath from, NSIndexPath to) {
    // The row is taken out and then put in, and to counts places after the taking out. Moving 1 to
    // 3 in one section turns 2 into 1 and 3 into 2, while 4 drops to 3 and is pushed back to 4.
    // The order of the two steps matters.
    if (path == from) return to;
    if (path.section == from.section && path.row > from.row) --path.row;
    if (path.section == to.section && path.row >= to.row) ++path.row;
    return path;
}

} // namespace

Ref<UITableViewCell> UITableView::cellWithReorderControl(const UIView* view) const {
    // Climbs from the touched view to the table, as the touch may have landed on something inside
    // the control.
    for (; view && view != this; view = view->superviewPointer())
        for (const auto& [path, cell] : visible_)
            if (cell->reorderControl().get() == view) return cell;
    return nullptr;
}

// In editing mode a drag on a reorder control must move the row, not scroll the table.
bool UITableView::allowsScrollingFromView(const UIView& view) const {
    return !editing_ || !cellWithReorderControl(&view);
}

void UITableView::beginMove(const Ref<UITableViewCell>& cell, NSIndexPath path, CGPoint point) {
    // The last value is how far below the cell's top the finger took hold. Without it the row
    // would jump to put its top under the finger.
    move_ = Move{path, path, cell, point.y - cell->frame().origin.y};
    bringSubviewToFront(cell);
}

void UITableView::continueMove(CGPoint point) {
    Move& move = *move_;
    CGRect frame = move.cell->frame();
    // The row stays within the rows of the table.
    CGFloat top = sections_.empty() ? 0 : sections_.front().rowsTop();
    CGFloat bottom = sections_.empty() ? 0 : sections_.back().rowsBottom();
    // Taken hold of 10 points down, a row goes to 200 when the finger is at 210. std::max keeps
    // the range valid when the rows together are shorter than the dragged cell.
    frame.origin.y = std::clamp(point.y - move.grab, top, std::max(top, bottom - frame.size.height));
    move.cell->setFrame(frame);

    // The middle of the dragged row picks the target, not the finger, so it does not matter where
    // the row was held.
    std::optional<NSIndexPath> proposed = indexPathForRowAtPoint(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    if (!proposed) return;
    NSIndexPath target = *proposed;
    if (auto delegate = tableDelegate_.lock())
        target = delegate->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(*this, move.from, target);
    // The delegate's call may have ended the move, so move_ is checked again. An unchanged target
    // needs no new animation.
    if (!move_ || !validPath(target) || target == move_->to) return;
    move_->to = target;
    // The rows between make room.
    UIView::animateWithDuration(kRowAnimationDuration, [&] {
        for (auto& [path, cell] : visible_) {
            if (cell == move_->cell) continue;
            // Shows the cells as if the row had been dropped, while visible_, the measurements and
            // the data source keep the old order until endMove.
            NSIndexPath shown = pathAfterMove(path, move_->from, move_->to);
            // The last row of another section is pushed past that section's old count. It has no
            // measured place yet and stays where it is.
            if (!validPath(shown)) continue;
            CGRect r = rectForRowAtIndexPath(shown);
            CGRect f = cell->frame();
            f.origin.y = r.origin.y;
            cell->setFrame(f);
        }
    });
}

void UITableView::endMove(bool drop) {
    // Taken out first, so a layout from here on treats the dragged cell like the others.
    Move move = *std::exchange(move_, std::nullopt);
    Ref<UITableView> keep = self<UITableView>();
    if (drop && move.to != move.from) {
        std::map<NSIndexPath, Ref<UITableViewCell>> moved;
        // Cells are filed under their new paths without being made again. This happens before the
        // data source is told, so a lookup from that call already finds the new order.
        for (auto& [path, cell] : visible_) moved.emplace(pathAfterMove(path, move.from, move.to), cell);
        visible_ = std::move(moved);
        if (selected_) selected_ = pathAfterMove(*selected_, move.from, move.to);
        for (auto& [key, view] : headers_) view->removeFromSuperview();
        headers_.clear();
        if (auto source = dataSource_.lock()) source->tableViewMoveRowAtIndexPathToIndexPath(*this, move.from, move.to);
        geometryValid_ = false;
        // Measured after the data source has moved its row, since its answers now follow the new
        // order; rows of unequal height would otherwise get each other's places.
        computeGeometry();
    }
    // Serves both ends: after a drop the cells glide to their new places, and after a cancel, with
    // their paths unchanged, back to the old ones.
    UIView::animateWithDuration(kRowAnimationDuration, [&] {
        for (auto& [path, cell] : visible_) placeCell(cell, path);
    });
    setNeedsLayout();
}

} // namespace zd
