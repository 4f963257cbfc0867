/*
 * Shows the articles of one CMS section, fetched a page at a time, and lets the user switch
 * section. Each article load goes through requestSection; the reply returns to
 * addonReplySucceeded, which branches on the request's mode, updates articles_ and totalArticles_,
 * and has updateTableWithData rebuild all rows. currentPage_ counts the pages loaded and sizes
 * both the next page and a reload. Switching runs from the action menu to a sections request,
 * whose reply opens the picker; sectionDone then stores the choice and loads page 1.
 */
#include "screens/news/NewsSectionTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableViewDragRefreshDelegate.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/net/StringEncoding.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/LeaveForum.h"
#include "screens/common/PageArithmetic.h"
#include "screens/news/NewsSectionTableDataSource.h"
#include "screens/news/NewsSectionTableItem.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace zd {

namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

// A null or absent field reads as empty text, so rows can be built from incomplete articles.
std::string textOf(const Value& value) { return value.isNull() ? std::string() : value.stringValue(); }
// Text that can't be encoded becomes empty, which leaves the address without its ID.
std::string escaped(std::string_view text) { return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(""); }

// Only the key's presence counts: an option stored as false or 0 still turns the feature on.
bool hasOption(std::string_view key) {
    const Value& options = data().options();
    return options.isDictionary() && options.dictionary().find(key) != nullptr;
}

// A lookup that gives back the key itself is taken as untranslated, and the English word stands
// in. A key absent from both is returned as it is.
std::string noun(const char* key) {
    static const std::map<std::string, std::string, std::less<>> english = {{"__ZD_ARTICLE", "article"},
                                                                            {"__ZD_ARTICLES", "articles"}};
    std::string text = localizedString(key);
    if (text != key) return text;
    auto found = english.find(key);
    return found == english.end() ? text : found->second;
}

// The phone's sheet that holds the section panel: the panel spans the
// sheet and keeps within its height, placed from the sheet's own bounds on
// every layout, so a sheet turned while it is up lies as one opened in the
// new orientation.
class PanelSheet : public UIActionSheet {
public:
    explicit PanelSheet(Weak<UIActionSheetDelegate> delegate)
        : UIActionSheet(std::string(), std::move(delegate), std::string(), std::string()) {}

    void layoutSubviews() override {
        // The base class lays out first so that the panel's frame set here has the last word. The
        // panel is assigned after construction, hence the null test.
        UIActionSheet::layoutSubviews();
        const CGSize size = bounds().size;
        if (panel) panel->setFrame(CGRectMake(0, 0, size.width, std::min(ZDPickerPanel::kHeight, size.height)));
    }

    Ref<UIView> panel;
};

// A pull of 65 points or more reloads, unless a load is running.
class NewsSectionTableDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;

    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override {
        // The offset is read before the base class handles the end of the drag, which may move the
        // content. isLoading() is asked after it, so a load begun there would also hold back a
        // second one.
        const bool pulled = scrollView.contentOffset().y <= kRefreshDeltaY;
        LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
        auto screen = std::dynamic_pointer_cast<NewsSectionTableViewController>(controller());
        if (pulled && screen && !screen->isLoading()) screen->reloadPressed();
    }
};

} // namespace

NewsSectionTableViewController::NewsSectionTableViewController(const std::string& sectionID)
    : requests_(make<ZDAddonRequests>(*this)) {
    const std::string title = localizedString("News");
    setTitle(title);
    navigationItem()->setTitle(title);
    tabBarItem()->setImage(UIImage::imageNamed("tabNews.png"));
    setVariableHeightRows(true);
    setShowTableShadows(true);
    // The whole text must be a number, with one leading plus allowed: "+12" gives 12, while "",
    // "12abc" and a number too big for 64 bits give -1. The reset is needed because from_chars
    // stores 12 for "12abc" before stopping at the letters. An ID of -1 then gives way to the
    // default section, if a positive one is configured.
    std::int64_t id = -1;
    std::string_view text = sectionID;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) id = -1;
    if (id == -1 && data().defaultCMSSection() > 0) id = data().defaultCMSSection();
    sectionID_ = id;
}

// The requests were made with a reference to this screen, so they are dropped here before that
// reference goes stale.
NewsSectionTableViewController::~NewsSectionTableViewController() { requests_->dropAll(); }

Ref<LTTableViewDelegate> NewsSectionTableViewController::createDelegate() {
    return make<NewsSectionTableDelegate>(self<LTTableViewController>());
}

// A setting below 1 falls back to 10, so a request never asks for an empty or negative page and
// the product in reloadPressed stays positive.
int NewsSectionTableViewController::threadsPerFetch() {
    const int perFetch = data().pThreadsPerFetch();
    return perFetch < 1 ? 10 : perFetch;
}

void NewsSectionTableViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    // In UIKit, a table with a footer view stops drawing empty separator rows below its last cell;
    // the clear colour keeps the view itself unseen.
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
    initialLoad();
}

// The portrait lock comes before the device test, so it holds on a pad too. Otherwise a pad turns
// every way and a phone every way but upside down.
bool NewsSectionTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void NewsSectionTableViewController::initialLoad() {
    Ref<NewsSectionTableViewController> me = self<NewsSectionTableViewController>();
    const Ref<UINavigationItem>& item = navigationItem();
    if (!zdIsBranded)
        item->setLeftBarButtonItem(make<UIBarButtonItem>(localizedString("Exit"), UIBarButtonItemStyleBordered,
                                                         UIAction(me, &NewsSectionTableViewController::exitPressed)));
    // The icon uses the same left slot as the Exit button and is set after it, so it replaces Exit
    // when both apply. If the option is no string or the image isn't found, the slot keeps what it
    // had.
    const Value& icon = data().options()["ZD_UPPER_LEFT_ICON"];
    if (icon.isString())
        if (Ref<UIImage> image = UIImage::imageNamed(icon.string())) {
            Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
            button->setImage(image, UIControlStateNormal);
            button->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
            item->setLeftBarButtonItem(make<UIBarButtonItem>(button));
        }
    item->setRightBarButtonItem(make<UIBarButtonItem>(
        UIBarButtonSystemItemAction, UIAction(me, &NewsSectionTableViewController::multiButtonPressed)));
    currentPage_ = 1;
    requestSection(LoadSection, threadsPerFetch(), 1);
}

// Both article modes are cancelled whichever one is sent, because their replies write the same
// articles_: a late page appended after a reload or a change of section would mix two lists. The
// mode goes with the request and picks the branch in addonReplySucceeded.
void NewsSectionTableViewController::requestSection(Mode mode, std::int64_t perPage, std::int64_t page) {
    requests_->cancel(LoadSection);
    requests_->cancel(LoadMore);
    requests_->send(mode, "get_cms_section",
                    {{"sectionid", std::to_string(sectionID_)},
                     {"perpage", std::to_string(perPage)},
                     {"page", std::to_string(page)}},
                    {.showLoading = true});
}

// With 10 per fetch and three pages loaded, this asks for page 1 with 30 articles. currentPage_
// stays at 3, so the next "Load More" asks for page 4 of 10 and carries on after them. The
// widening to 64 bits comes before the multiplication so that the product can't overflow an int.
void NewsSectionTableViewController::reloadPressed() {
    // Everything loaded so far, in one page.
    requestSection(LoadSection, static_cast<std::int64_t>(threadsPerFetch()) * currentPage_, 1);
}

void NewsSectionTableViewController::loadMoreArticles() {
    // The footer row goes at once, so its button can't be pressed again while the page loads;
    // updateTableWithData adds a new one with the reply. items is a reference into the live
    // source, so the table must reload right after the row is removed.
    if (auto source = std::dynamic_pointer_cast<NewsSectionTableDataSource>(dataSource())) {
        auto& items = source->items();
        if (!items.empty() && dynamic_cast<const ButtonTableItem*>(items.back().get())) items.pop_back();
        tableView()->reloadData();
    }
    // The page is counted before the request, which asks for the new number: after page 1 it
    // fetches page 2.
    ++currentPage_;
    requestSection(LoadMore, threadsPerFetch(), currentPage_);
}

void NewsSectionTableViewController::sectionsPressed() {
    // An earlier request for the list is dropped so that two quick presses don't open two pickers.
    // A running article load is left alone.
    requests_->cancel(LoadSections);
    requests_->send(LoadSections, "get_cms_sections", {}, {.showLoading = true});
}

void NewsSectionTableViewController::exitPressed() { leaveForum(); }

// ---- Replies

void NewsSectionTableViewController::addonShowLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

void NewsSectionTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    const Value& body = reply.data();
    switch (request.mode()) {
    case LoadSection: {
        // Replaces the list, where LoadMore appends to it. This suits a first load, a reload and a
        // new section alike, since each asks for page 1.
        articles_ = reply::rows(body["articles"]);
        totalArticles_ = paging::totalHolding(reply::count(body["total_articles"]), static_cast<std::int64_t>(articles_.size()));
        // The bar keeps its present title when the reply has no section_title; one that is present
        // but null empties it.
        if (body.contains("section_title"))
            navigationItem()->setTitle(textOf(body["section_title"]));
        updateTableWithData();
        break;
    }
    case LoadMore: {
        for (Value& article : reply::rows(body["articles"])) articles_.push_back(std::move(article));
        totalArticles_ = paging::totalHolding(reply::count(body["total_articles"]), static_cast<std::int64_t>(articles_.size()));
        updateTableWithData();
        break;
    }
    case LoadSections: {
        sections_ = reply::rows(body["sections"]);
        // The picker opens on the section now shown, or on the first row when the list doesn't
        // contain it.
        long defaultRow = 0;
        for (size_t i = 0; i < sections_.size(); ++i)
            if (sections_[i]["sectionid"].integerValue() == sectionID_) {
                defaultRow = static_cast<long>(i);
                break;
            }
        openPicker(defaultRow);
        break;
    }
    default: break;
    }
}

// Rebuilds every row from articles_ and installs a new data source, so first loads, reloads and
// added pages share one path.
void NewsSectionTableViewController::updateTableWithData() {
    std::vector<Ref<Object>> rows;
    const bool byThread = hasOption("ZD_CMS_USE_THREADID");
    const std::string firstPage = hasOption("ZD_CMS_FIRST_PAGE") ? "?firstpage=1" : "";
    for (const Value& article : articles_) {
        std::string URL = byThread ? "zd://threadTableView/" + escaped(textOf(article["threadid"])) + firstPage
                                   : "zd://threadTableView/" + escaped(textOf(article["articleid"])) + "?cms=1";
        Ref<NewsSectionTableItem> item = NewsSectionTableItem::itemWithTitle(
            textOf(article["title"]), textOf(article["preview"]), reply::dateText(article["pubdate"]), std::move(URL));
        // An article without an image key keeps newsImage() empty, which makes the cell give the
        // picture's space to the text.
        if (article.isDictionary() && article.dictionary().find("image")) item->setNewsImage(textOf(article["image"]));
        rows.push_back(item);
    }
    Ref<ButtonTableItem> footer = make<ButtonTableItem>();
    const std::int64_t loaded = static_cast<std::int64_t>(articles_.size());
    // The button appears only while articles remain: 10 of 25 offers more, 25 of 25 leaves just
    // the caption.
    if (loaded < totalArticles_)
        footer->setCenterButtonText(
            UIAction(self<NewsSectionTableViewController>(), &NewsSectionTableViewController::loadMoreArticles),
            localizedString("Load More Articles"));
    // With 10 loaded of 25 this reads "Viewing 10 of 25 articles."; a total of 1 takes the
    // singular.
    footer->setCaption(localizedString("Viewing") + " " + std::to_string(loaded) + " " + localizedString("of") + " " +
                       std::to_string(totalArticles_) + " " +
                       noun(totalArticles_ < 2 ? "__ZD_ARTICLE" : "__ZD_ARTICLES") + ".");
    // The footer must be the last row: loadMoreArticles looks for it only at the end of the list.
    rows.push_back(footer);
    setDataSource(make<NewsSectionTableDataSource>(std::move(rows)));
}

// ---- Menu and picker

void NewsSectionTableViewController::setBarButtonsEnabled(bool enabled) {
    // Disabling also hides the back button, so the screen can't be left from the bar while a menu
    // or popover is up. Each call with false needs a matching call with true when that closes.
    // Either bar button may be absent.
    if (const auto& left = navigationItem()->leftBarButtonItem()) left->setEnabled(enabled);
    if (const auto& right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
    navigationItem()->setHidesBackButton(!enabled, true);
}

void NewsSectionTableViewController::multiButtonPressed() {
    setBarButtonsEnabled(false);
    popup_ = make<UIActionSheet>("", self<NewsSectionTableViewController>(), localizedString("Cancel"), "",
                                 std::vector<std::string>{localizedString("Sections"), localizedString("Refresh Page")});
    popup_->setActionSheetStyle(UIActionSheetStyleDefault);
    const Ref<UIBarButtonItem>& right = navigationItem()->rightBarButtonItem();
    // A pad anchors the menu to the action button. Elsewhere it is shown in the tab bar
    // controller's view when there is one, so that it isn't confined to the area above the tabs.
    if (LTIsPad() && right) popup_->showFromBarButtonItem(right, true);
    else if (Ref<UITabBarController> tabs = tabBarController()) popup_->showInView(tabs->view());
    else popup_->showInView(view());
}

void NewsSectionTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // The picker's sheet has this same delegate, and sectionDone dismisses it with index 0;
    // without this test that could be taken for the menu's first button.
    if (&sheet != popup_.get()) return;
    setBarButtonsEnabled(true);
    popup_.reset();
    // A negative index means no button was chosen. The bar buttons are already enabled again by
    // then, as they must be however the menu closes.
    if (buttonIndex < 0) return;
    // The choice is matched by title, not position, so buttons can be reordered, but the keys here
    // must be the ones multiButtonPressed used. Cancel matches neither and does nothing.
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == localizedString("Refresh Page")) reloadPressed();
    else if (title == localizedString("Sections")) sectionsPressed();
}

void NewsSectionTableViewController::openPicker(long defaultRow) {
    Ref<NewsSectionTableViewController> me = self<NewsSectionTableViewController>();
    sectionPickerController_ = make<ZDSectionPickerController>();
    // These links back to the screen are weak because the screen itself holds the picker
    // controller; strong ones would form a cycle and keep both alive.
    sectionPickerController_->setDelegate(Weak<ZDSectionPickerDelegate>(me));
    sectionPickerController_->pickerView()->setDataSource(Weak<UIPickerViewDataSource>(me));
    sectionPickerController_->pickerView()->setDelegate(Weak<UIPickerViewDelegate>(me));
    // Set once the wheel has its data source and delegate, which supply the rows this index refers
    // to.
    sectionPickerController_->setDefaultRow(defaultRow);
    if (LTIsPad()) {
        // Enabled again in sectionDone, which also dismisses the popover.
        setBarButtonsEnabled(false);
        popover_ = make<UIPopoverController>(sectionPickerController_);
        popover_->setPopoverContentSize(kPopoverSize);
        popover_->setDelegate(Weak<UIPopoverControllerDelegate>(me));
        popover_->presentPopoverFromBarButtonItem(navigationItem()->rightBarButtonItem(), UIPopoverArrowDirectionAny,
                                                 true);
        return;
    }
    auto sheet = make<PanelSheet>(Weak<UIActionSheetDelegate>(me));
    sheet->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
    // The view is kept in panel as well as added as a subview, since the sheet's layoutSubviews
    // sizes it through that member.
    sheet->panel = sectionPickerController_->view();
    sheet->addSubview(sheet->panel);
    pickerSheet_ = sheet;
    pickerSheet_->showInView(view());
    // The sheet stands over everything below the navigation bar; it keeps
    // that top edge and reaches the bottom in any orientation, and lays the
    // panel out within itself.
    const CGRect screen = LTScreenBounds();
    // Set after showInView so that it overrides the place the sheet was given there. On a 320 by
    // 480 screen the sheet starts at y = 44 and is 436 high.
    pickerSheet_->setFrame(CGRectMake(0, 44, screen.size.width, screen.size.height - 44));
}

void NewsSectionTableViewController::actionSheetCancel(UIActionSheet& sheet) {
    // The sheet has no Cancel button: Escape is the panel's.
    if (&sheet == pickerSheet_.get() && sheet.isVisible() && sectionPickerController_)
        sectionPickerController_->cancelPicker();
}

// Ends the picker on both devices: settle the choice, close whichever container is open, then
// load. A cancel stores -1, which still passes through the closing steps but returns before
// sectionID_ changes, so the shown section stays.
void NewsSectionTableViewController::sectionDone(bool cancelled) {
    if (cancelled) {
        selectedSectionID_ = -1;
    } else if (sectionPickerController_) {
        // Done takes the row the wheel shows, moved or not.
        const long row = sectionPickerController_->pickerView()->selectedRowInComponent(0);
        // The wheel can report a row outside the list, for instance when there are no sections;
        // selectedSectionID_ then keeps its earlier value.
        if (row >= 0 && row < static_cast<long>(sections_.size()))
            selectedSectionID_ = sections_[static_cast<size_t>(row)]["sectionid"].integerValue();
    }
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        setBarButtonsEnabled(true);
    }
    if (pickerSheet_) pickerSheet_->dismissWithClickedButtonIndex(0, true);
    if (selectedSectionID_ == -1) return;
    sectionID_ = selectedSectionID_;
    // The page count belonged to the old section; left as it was, a later reload would ask for too
    // many articles. The old articles stay on show until the reply replaces them.
    currentPage_ = 1;
    requestSection(LoadSection, threadsPerFetch(), 1);
}

// Wheel rows and sections_ share the same index, which the title lookup and both selection steps
// rely on.
long NewsSectionTableViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long) {
    return static_cast<long>(sections_.size());
}

std::string NewsSectionTableViewController::pickerViewTitleForRowForComponent(UIPickerView&, long row, long) {
    if (row < 0 || row >= static_cast<long>(sections_.size())) return {};
    return textOf(sections_[static_cast<size_t>(row)]["title"]);
}

// Notes the section as the wheel moves, but sectionDone reads the wheel again on Done, because
// this isn't called when the user accepts the default row untouched.
void NewsSectionTableViewController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long) {
    if (row < 0 || row >= static_cast<long>(sections_.size())) return;
    selectedSectionID_ = sections_[static_cast<size_t>(row)]["sectionid"].integerValue();
}

} // namespace zd
