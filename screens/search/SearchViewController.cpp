/*
 * Builds the search form and turns its state into a query. loadView adds the bar buttons and calls
 * buildForm, which asks DataManager about the forum's engine, creates the rows that engine has and
 * leaves the others null. A row's translated text is the store of its choice: buildForm and
 * doClear set it, and searchQuery finds out what was chosen by comparing it with translated
 * labels. A label must therefore be spelled the same in the choice lists, the lookup tables,
 * searchQuery and doClear.
 */
#include "screens/search/SearchViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/common/ScreenRotation.h"
#include "screens/search/SearchDetailPath.h"
#include "screens/search/SearchDetailTableTextItem.h"
#include "screens/search/SearchFormDataSource.h"
#include "screens/search/SearchFormField.h"

#include <utility>

namespace zd {

namespace {

std::string tr(std::string_view text) { return localizedString(text); }

std::vector<std::string> translated(std::initializer_list<const char*> labels) {
    std::vector<std::string> texts;
    for (const char* label : labels) texts.push_back(tr(label));
    return texts;
}

// The initial text and the title are translated here, but the choices must arrive translated
// already, as translated() returns them. The initial text should be one of the choices, so that
// the row starts on something its picker lists.
Ref<SearchDetailTableTextItem> pickerRow(const char* initial, std::vector<std::string> choices, const char* title) {
    return SearchDetailTableTextItem::itemWithTextURLValidSelectionsTitle(
        tr(initial), SearchDetailTableTextItem::PickerURL, std::move(choices), tr(title));
}

// The date window's labels and the days each stands for.
constexpr std::pair<const char*, int> kDays[] = {
    {"Any Date", 0},    {"Yesterday", 1},     {"A Week Ago", 7},     {"2 Weeks Ago", 14},
    {"A Month Ago", 30}, {"3 Months Ago", 90}, {"6 Months Ago", 180}, {"A Year Ago", 365},
};
// Kept out of kDays because it has no number of days: searchQuery sends the word "lastvisit" for
// it.
constexpr const char* kLastVisit = "Your Last Visit";

// The labels of every engine's list together with the field name sent for each. searchQuery looks
// a label up here without asking which engine is in use, so a label added to sortChoices needs an
// entry here as well, or no "sortby" is sent for it.
constexpr std::pair<const char*, const char*> kSortFields[] = {
    {"Relevancy", "rank"},          {"Title", "title"},
    {"Number of Replies", "replycount"}, {"Number of Views", "views"},
    {"Thread Start Date", "threadstart"}, {"Last Posting Date", "lastpost"},
    {"User Name", "postusername"},  {"Post Time", "posttime"},
    {"Author", "author"},           {"Forum", "forum"},
    {"Topic Title", "topictitle"},  {"Post Subject", "postsubject"},
};

// The first choice of each list is the text buildForm starts the row with: "Post Time" for phpBB,
// "Last Posting Date" for the rest. The last list serves engines that none of the tests above it
// match.
std::vector<std::string> sortChoices(const DataManager& data) {
    if (data.isPHPBB()) return translated({"Post Time", "Author", "Forum", "Topic Title", "Post Subject"});
    if (data.isXEN()) return translated({"Last Posting Date", "Number of Replies"});
    if (data.isMYBB()) return translated({"Last Posting Date", "Author"});
    if (data.isIPB()) return translated({"Last Posting Date", "Topic Title", "Number of Replies", "Number of Views"});
    return translated({"Last Posting Date", "Relevancy", "Title", "Number of Replies", "Number of Views",
                       "Thread Start Date", "User Name"});
}

std::vector<std::string> dateChoices(const DataManager& data) {
    std::vector<std::string> choices;
    for (const auto& [label, days] : kDays) {
        choices.push_back(tr(label));
        // Zero days occurs just once, in the first entry, so the last visit lands second, right
        // after "Any Date". That gives nine choices instead of the eight in kDays.
        if (days == 0 && !data.isPHPBB() && !data.isXEN() && !data.isIPB()) choices.push_back(tr(kLastVisit));
    }
    return choices;
}

} // namespace

SearchViewController::SearchViewController() : LTTableViewController(UITableViewStyleGrouped) {
    setTitle(tr("Search"));
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
    setTabBarItem(make<UITabBarItem>(tr("Search"), UIImage::imageNamed("tabSearch.png"), 0));
}

// Defined here, where SearchDetailPath is a complete type. The header only declares that class,
// and the unique_ptr to it could not be destroyed there.
SearchViewController::~SearchViewController() = default;

Ref<LTTableViewDelegate> SearchViewController::createDelegate() {
    return make<SearchTableDelegate>(self<LTTableViewController>());
}

void SearchViewController::showLoading(bool show) {
    if (show)
        setLoadingView(make<LTActivityLabel>(rectForOverlayView(), LTActivityLabelStyleBlackBezel, tr("Loading...")));
    else
        setLoadingView(nullptr);
}

// Virtual so that a subclass can answer differently from the build flag, as the tests do.
bool SearchViewController::searchesNothing() const { return zdF; }

void SearchViewController::loadView() {
    LTTableViewController::loadView();
    navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>(
        tr("Clear"), UIBarButtonItemStyleBordered, UIAction(self<SearchViewController>(), &SearchViewController::doClear)));
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
        UIBarButtonSystemItemSearch, UIAction(self<SearchViewController>(), &SearchViewController::doSearch)));
    // Made before the rows that open the picker and held as long as the form lives. A second
    // loadView keeps the one it has.
    if (!pickerPath_) pickerPath_ = std::make_unique<SearchDetailPath>();
    buildForm();
}

void SearchViewController::buildForm() {
    const DataManager& data = *DataManager::sharedDataManager();
    // The form owns its fields, so their reference back to it is weak; a strong one would keep
    // both alive for good.
    Weak<UITextFieldDelegate> delegate = weakSelf<SearchViewController>();
    keyword_ = makeSearchFormField(tr("Keyword(s)"), UIReturnKeySearch, delegate);
    username_ = makeSearchFormField(tr("User Name"), UIReturnKeySearch, delegate);
    // Autocorrection would turn an unusual member name into a dictionary word.
    username_->setAutocorrectionType(UITextAutocorrectionTypeNo);

    // The rows made conditionally below are reset first, so a repeated build keeps none from an
    // earlier engine or version. The other three are assigned on every build.
    titleOnly_ = starterOnly_ = beforeAfter_ = sortOrder_ = nullptr;
    if (data.featureSupported("1.6.2", "1.2.3", "1.0.6", "1.0.0", "1.0.0")) {
        const Value& options = data.options();
        // Only the string value "1" starts the row on titles; a missing option, another value or
        // options that are no dictionary start it on titles and posts.
        const bool titlesFirst = options.isDictionary() && options["ZD_SEARCH_TITLEONLY_DEFAULT"].stringValue() == "1";
        titleOnly_ = pickerRow(titlesFirst ? "Search Titles Only" : "Search Titles and Posts",
                               translated({"Search Titles and Posts", "Search Titles Only"}), "Search Titles");
    }
    if (data.isVB() || data.isXEN())
        starterOnly_ = pickerRow("Find Posts by User", translated({"Find Posts by User", "Find Threads Started by User"}),
                                 "Search by User Name");
    postsDate_ = pickerRow("Any Date", dateChoices(data), "Find Posts From");
    if (data.isVB()) beforeAfter_ = pickerRow("And Newer", translated({"And Newer", "And Older"}), "Find Posts From");
    showPosts_ = pickerRow("Threads", translated({"Threads", "Posts"}), "Show Results As");
    sortResultsBy_ = pickerRow(data.isPHPBB() ? "Post Time" : "Last Posting Date", sortChoices(data), "Sort Results By");
    if (!data.isXEN())
        sortOrder_ = pickerRow("In Descending Order", translated({"In Descending Order", "In Ascending Order"}),
                               "Sort Order");

    // Drops null rows, so the sections below can name every possible row. With no titleOnly_, for
    // example, the first section holds just the keyword field.
    auto rows = [](std::initializer_list<Ref<Object>> objects) {
        LTSectionedDataSource::Rows list;
        for (const Ref<Object>& object : objects)
            if (object) list.push_back(object);
        return list;
    };
    std::vector<LTSectionedDataSource::Rows> sections = {
        rows({keyword_, titleOnly_}),
        rows({username_, starterOnly_}),
        rows({postsDate_, beforeAfter_}),
        rows({showPosts_}),
        rows({sortResultsBy_, sortOrder_}),
    };
    // Titles belong to sections by position: five titles for the five sections above, in the same
    // order.
    setDataSource(make<SearchFormDataSource>(
        std::move(sections), translated({"Search by Keyword", "Search by User Name", "Find Posts From",
                                         "Show Results As", "Sort Results By"})));
}

void SearchViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    // A row's text can change while another screen covers the form, so the cells are drawn again
    // on return.
    tableView()->reloadData();
}

void SearchViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    reloadFormAfterTurn(*tableView());
}

bool SearchViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

void SearchViewController::didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath indexPath) {
    // The table delegate opened a picker row's picker with its query; the
    // bare address opened again would stack an empty picker on it.
    if (dynamic_cast<SearchDetailTableTextItem*>(object.get())) return;
    LTTableViewController::didSelectObjectAtIndexPath(object, indexPath);
}

void SearchViewController::resignTextFields() {
    // Both fields are null until buildForm has run.
    for (const Ref<UITextField>& field : {keyword_, username_})
        if (field) field->resignFirstResponder();
}

bool SearchViewController::textFieldShouldReturn(UITextField&) {
    doSearch();
    // The key press has been used up by the search, so the field is told not to handle it further.
    return false;
}

// ---- Search

std::optional<Dictionary> SearchViewController::searchQuery() {
    const DataManager& data = *DataManager::sharedDataManager();
    // A missing row matches no label. Rows hold translated text, so the label is translated before
    // the comparison.
    auto reads = [](const Ref<SearchDetailTableTextItem>& row, const char* label) {
        return row && row->text() == tr(label);
    };
    Dictionary query;
    bool criteria = false;
    if (username_ && !username_->text().empty()) {
        query.set("searchuser", username_->text());
        criteria = true;
    }
    // MyBB and IP.Board have no such row: only threads started by the member.
    if (!data.isPHPBB()) query.set("starteronly", reads(starterOnly_, "Find Posts by User") ? "0" : "1");
    // Where the row does not exist the field is left out altogether, rather than sent as "0".
    if (titleOnly_) query.set("titleonly", reads(titleOnly_, "Search Titles Only") ? "1" : "0");
    if (keyword_ && !keyword_->text().empty()) {
        query.set("query", keyword_->text());
        criteria = true;
    }

    // Remains "0" if no label matches, the same value as "Any Date". "3 Months Ago" gives "90",
    // sent as text like the other fields.
    std::string days = "0";
    if (reads(postsDate_, kLastVisit)) {
        days = "lastvisit";
    } else {
        for (const auto& [label, count] : kDays)
            if (reads(postsDate_, label)) days = std::to_string(count);
    }
    query.set("searchdate", days);
    // buildForm creates this row under the same isVB() test, so a null row cannot be mistaken for
    // "And Older".
    if (data.isVB()) query.set("beforeafter", reads(beforeAfter_, "And Newer") ? "after" : "before");
    query.set("showposts", reads(showPosts_, "Threads") ? "0" : "1");
    for (const auto& [label, field] : kSortFields)
        if (reads(sortResultsBy_, label)) {
            query.set("sortby", field);
            break;
        }
    if (!data.isXEN()) {
        if (reads(sortOrder_, "In Descending Order")) query.set("sortorder", "descending");
        else if (reads(sortOrder_, "In Ascending Order")) query.set("sortorder", "ascending");
    }

    // Options alone do not make a search: a date and a sort order without keywords or a name end
    // here, with the alert and no query.
    if (!criteria) {
        showErrorAlert(tr("You must enter some keywords or a valid user name to search on."));
        return std::nullopt;
    }
    return query;
}

void SearchViewController::doSearch() {
    // Tested before searchQuery, which may show the alert, so an edition that searches nothing
    // also stays silent on an empty form.
    if (searchesNothing()) return;
    std::optional<Dictionary> query = searchQuery();
    if (!query) return;
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://forumTableView/searchresults")
                                     ->applyQuery(std::move(*query))
                                     ->applyAnimated(true));
}

void SearchViewController::doClear() {
    resignTextFields();
    for (const Ref<UITextField>& field : {keyword_, username_})
        if (field) field->setText({});
    // Holds the addresses of the members, so the loop sees the rows as they are now and skips
    // those this forum lacks. The phpBB form gets "Last Posting Date" too, which its sort picker
    // does not list; searchQuery still finds it in kSortFields and sends "lastpost".
    const std::pair<const Ref<SearchDetailTableTextItem>*, const char*> firstChoices[] = {
        {&titleOnly_, "Search Titles and Posts"}, {&postsDate_, "Any Date"},
        {&starterOnly_, "Find Posts by User"},    {&beforeAfter_, "And Newer"},
        {&showPosts_, "Threads"},                 {&sortResultsBy_, "Last Posting Date"},
        {&sortOrder_, "In Descending Order"},
    };
    for (const auto& [row, label] : firstChoices)
        if (*row) (*row)->choose(tr(label));
    // choose changes the rows' texts, and the visible cells need a reload to show them.
    tableView()->reloadData();
}

} // namespace zd
