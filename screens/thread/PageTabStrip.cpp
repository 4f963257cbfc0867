#include "screens/thread/PageTabStrip.h"

#include "lattice/controls/LTTab.h"
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "screens/common/PageArithmetic.h"

#include <charconv>

namespace zd {

namespace {

constexpr const char* kGapTitle = "...";

// Decimal digits of a page index; any long has at most 19.
CGFloat digitCount(long index) {
    int digits = 1;
    for (; index >= 10; index /= 10) ++digits;
    return digits;
}

// The screen's width as the interface stands now.
CGFloat screenWidth() { return LTScreenBounds().size.width; }

// Below this many pages every page gets a tab.
long tabThreshold() {
    const bool landscape = UIInterfaceOrientationIsLandscape(LTInterfaceOrientation());
    if (LTIsPad()) return landscape ? 29 : 21;
    return landscape ? 15 : 9;
}

} // namespace

PageTabStrip::PageTabStrip(const Ref<UIViewController>& viewController)
    : LTTabStrip(CGRectMake(0, 0, screenWidth(), kHeight)), viewController_(viewController) {}

long PageTabStrip::pageCount() const { return paging::pageCount(totalPosts_, perPage_); }

Ref<LTTabItem> PageTabStrip::buildItem(long pageIndex) {
    if (pageIndex == 0) return make<LTTabItem>(LTLocalizedString("Page ") + "1");
    return make<LTTabItem>(std::to_string(pageIndex + 1));
}

CGFloat PageTabStrip::getTotalWidth(const std::vector<bool>& shown) {
    std::set<long> on;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) on.insert(static_cast<long>(i));
    return estimatedWidth(on, static_cast<long>(shown.size()));
}

CGFloat PageTabStrip::estimatedWidth(const std::set<long>& shown, long pages) {
    CGFloat width = 0;
    long next = 0; // the first page after the last one counted
    for (long i : shown) {
        if (i > next) width += 33; // the gap before it
        // "Page 1", else 30 for one digit and 7 more for each further one.
        width += i == 0 ? 66 : 23 + 7 * digitCount(i);
        next = i + 1;
    }
    if (next < pages) width += 33;
    return width + 22 + 10;
}

// Only the pages turned on are held, never a flag per page: a forum may
// claim any number of pages, and the strip's work stays bounded by the tabs
// it shows. Every pass turns on the next page from the start, which widens
// the strip by at least 30, so the width is reached within a few dozen
// passes however many pages there are.
std::vector<long> PageTabStrip::choosePages(long pages, long currentPage, CGFloat width) {
    std::set<long> shown{0, currentPage - 1, pages - 1};
    // Turns one page on; true once the strip is as wide as the screen.
    auto turnOn = [&](long index) {
        shown.insert(index);
        return estimatedWidth(shown, pages) >= width;
    };
    long back = currentPage - 2;
    for (long k = 0; k < pages; ++k, --back) {
        // currentPage + k < pages - 1, which could overflow at the last page.
        if (k < pages - 1 - currentPage && turnOn(currentPage + k)) break;
        if (back > 0 && turnOn(back)) break;
        if (k + 1 < pages - 1 && turnOn(k + 1)) break;
        if ((pages - 1) - (k + 1) > 0 && turnOn((pages - 1) - (k + 1))) break;
        if (static_cast<long>(shown.size()) == pages) break;
    }
    return {shown.begin(), shown.end()};
}

void PageTabStrip::buildPager(long totalPosts, long perPage, long currentPage) {
    if (totalPosts <= 0) return;
    totalPosts_ = totalPosts;
    perPage_ = perPage;
    const long pages = pageCount();
    // A page outside the list would select no tab at all.
    currentPage_ = paging::clampPage(currentPage, pages);

    std::vector<Ref<LTTabItem>> items;
    long selected = 0;
    if (pages < tabThreshold()) {
        for (long i = 0; i < pages; ++i) items.push_back(buildItem(i));
        selected = currentPage_ - 1;
    } else {
        long next = 0; // the first page after the last tab made
        for (long i : choosePages(pages, currentPage_, screenWidth())) {
            if (i > next) items.push_back(make<LTTabItem>(kGapTitle));
            if (i == currentPage_ - 1) selected = static_cast<long>(items.size());
            items.push_back(buildItem(i));
            next = i + 1;
        }
        if (next < pages) items.push_back(make<LTTabItem>(kGapTitle));
    }
    // The strip is its own tab delegate; it cannot name itself as one
    // before it is shared, so it does here, before any tab exists.
    setDelegate(std::static_pointer_cast<LTTabDelegate>(self<PageTabStrip>()));
    ignoreChange_ = true;
    setTabItems(std::move(items));
    setSelectedTabIndex(selected);
    ignoreChange_ = false;
    currentTabIndex_ = selected;
}

void PageTabStrip::pagerRotated() {
    if (totalPosts_ > 0) buildPager(totalPosts_, perPage_, currentPage_);
    setFrame(CGRectMake(0, 0, screenWidth(), kHeight));
}

long PageTabStrip::processTap(long tabIndex) const {
    const auto& items = tabItems();
    if (tabIndex < 0 || tabIndex >= static_cast<long>(items.size())) return -1;
    const std::string& title = items[static_cast<size_t>(tabIndex)]->title();
    if (title == kGapTitle) return -1;
    if (title.find(LTLocalizedString("Page")) != std::string::npos) return 1;
    long page = -1;
    std::from_chars(title.data(), title.data() + title.size(), page);
    return page;
}

void PageTabStrip::tabBarTabSelected(LTTabBar&, long selectedIndex) {
    if (ignoreChange_) return;
    const long page = processTap(selectedIndex);
    if (page < 0) {
        showAlert();
        return;
    }
    lastIndex_ = selectedIndex;
    if (auto delegate = pageDelegate_.lock()) delegate->pageChanged(*this, page);
}

void PageTabStrip::showAlert() {
    // The prompt's numbers go in by substitution: the text is a translation,
    // never a format string.
    std::string prompt = LTLocalizedString("Jump to Page (%d to %d):");
    for (const std::string& number : {std::string("1"), std::to_string(pageCount())})
        if (size_t at = prompt.find("%d"); at != std::string::npos) prompt.replace(at, 2, number);
    auto alert = make<TextAlertView>(std::move(prompt), "", std::static_pointer_cast<TextAlertViewDelegate>(self<PageTabStrip>()),
                                     LTLocalizedString("Cancel"), std::vector<std::string>{LTLocalizedString("OK")});
    alert->setStyle(TextAlertView::StyleInput);
    alert->setButtonLayout(TextAlertView::ButtonLayoutNormal);
    alert->inputTextField()->setText("");
    alert->inputTextField()->setKeyboardType(UIKeyboardTypeNumberPad);
    alert->show();
}

void PageTabStrip::alertViewClickedButtonAtIndex(TextAlertView& alert, long buttonIndex) {
    if (buttonIndex == alert.cancelButtonIndex()) {
        selectSilently(currentTabIndex_);
        return;
    }
    const std::string text = alert.inputTextField()->text();
    long page = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && page >= 1 && page <= pageCount()) {
        if (auto delegate = pageDelegate_.lock()) delegate->pageChanged(*this, page);
        return;
    }
    auto errorAlert = make<UIAlertView>(LTLocalizedString("Error"), LTLocalizedString("You must enter a valid value."),
                                         Weak<UIAlertViewDelegate>(), LTLocalizedString("OK"));
    errorAlert->show();
    selectSilently(currentTabIndex_);
}

void PageTabStrip::selectSilently(long tabIndex) {
    ignoreChange_ = true;
    setSelectedTabIndex(tabIndex);
    ignoreChange_ = false;
}

} // namespace zd
