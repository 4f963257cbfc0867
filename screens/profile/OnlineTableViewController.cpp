/*
 * Fetches and shows who is on the forum. Loading the view, the refresh button and a pull on the
 * table all lead to reloadPressed, which sends the request; a successful reply goes through
 * readReply into numGuests_ and users_, and updateTableWithData builds a new data source from
 * those two. The table is thus replaced whole on each reply, with a summary section first and then
 * the letter groups that have members. The requests are made with a reference to the screen, so
 * its destructor drops them.
 */
#include "screens/profile/OnlineTableViewController.h"

#include "core/addon/AddonReply.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/ScreenRotation.h"
#include "screens/profile/OnlineReply.h"
#include "screens/profile/ProfileAddresses.h"

#include <algorithm>
#include <map>

namespace zd {

namespace {

constexpr const char* NoAvatar = "bundle://noavatar.png";

// The nouns of the summary, from the string table when it has them.
std::string noun(const char* key) {
    static const std::map<std::string, std::string, std::less<>> english = {
        {"__ZD_USER", "member"}, {"__ZD_USERS", "members"}, {"__ZD_GUEST", "guest"}, {"__ZD_GUESTS", "guests"}};
    // Relies on localizedString giving back the key itself when the table has no entry: that is
    // the test for falling back to the English words. A key found in neither place comes out
    // unchanged.
    std::string text = localizedString(key);
    if (text != key) return text;
    auto found = english.find(key);
    return found == english.end() ? text : found->second;
}

std::string countWithNoun(std::int64_t count, const char* singular, const char* plural) {
    return reply::countText(count) + " " + noun(count == 1 ? singular : plural);
}

bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const LTTableCellClass& OnlineTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                           const Ref<Object>& object) {
    // The blank row of an empty list is a plain text item and takes the base class's cell.
    if (dynamic_cast<const ForumTableItem*>(object.get())) return LTTableCellClass::of<ForumTableItemCell>();
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

std::vector<std::string> OnlineTableDataSource::sectionIndexTitlesForTableView(UITableView&) {
    std::vector<std::string> titles{"#"};
    for (char letter = 'A'; letter <= 'Z'; ++letter) titles.emplace_back(1, letter);
    return titles;
}

void OnlineTableDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    Ref<LTTableViewController> screen = controller();
    auto online = std::dynamic_pointer_cast<OnlineTableViewController>(screen);
    // Taken before the base class handles the drag, so a load begun there is not mistaken for one
    // already running. Either the model or the screen's own requests may be loading.
    const bool loading = (screen && screen->model() && screen->model()->isLoading()) ||
                         (online && online->requests()->isLoading());
    LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    // A pull past the top makes the offset negative, so an offset above kRefreshDeltaY means the
    // pull was too short. During a load the pull is ignored, which keeps a second request from
    // being sent on top of the first.
    if (!online || loading || scrollView.contentOffset().y > kRefreshDeltaY) return;
    online->reloadPressed();
}

OnlineTableViewController::OnlineTableViewController() {
    requests_ = make<ZDAddonRequests>(*this);
    // The title goes first: setting it names the tab too, which reads
    // "Online" where the bar reads "Who's Online".
    setTitle(localizedString("Who's Online"));
    setTabBarItem(make<UITabBarItem>(localizedString("Online"), UIImage::imageNamed("tabEye.png"), 0));
    setVariableHeightRows(true);
    setShowTableShadows(true);
}

OnlineTableViewController::~OnlineTableViewController() { requests_->dropAll(); }

void OnlineTableViewController::loadView() {
    LTTableViewController::loadView();
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
        UIBarButtonSystemItemRefresh, UIAction(self<OnlineTableViewController>(), &OnlineTableViewController::reloadPressed)));
    reloadPressed();
}

void OnlineTableViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    // An empty footer stops the table from drawing separator lines for blank rows below the last
    // member.
    tableView()->setTableFooterView(footer);
}

void OnlineTableViewController::reloadPressed() { requests_->send(0, "online", {}, {.showLoading = true}); }

void OnlineTableViewController::addonShowLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

void OnlineTableViewController::addonReplySucceeded(ZDFormDataRequest&, const AddonReply& reply) {
    readReply(reply.data());
}

void OnlineTableViewController::readReply(const Value& data) {
    OnlineReply online = readOnline(data);
    numGuests_ = online.guests;
    users_ = std::move(online.users);
    updateTableWithData();
}

std::string OnlineTableViewController::groupOf(std::string_view username) {
    if (username.empty()) return "#";
    // The cast keeps a negative value from toupper, which is undefined for it. Only the first byte
    // counts: "bob" gives "B", while "7up" or a name starting with a multibyte UTF-8 letter gives
    // "#".
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(username.front())));
    return first >= 'A' && first <= 'Z' ? std::string(1, first) : "#";
}

std::string OnlineTableViewController::profilePathFor(const Value& member) {
    if (member.contains("me")) return "zd://profile";
    return "zd://profileNormal/" + pathSegment(member["userid"].stringValue());
}

void OnlineTableViewController::updateTableWithData() {
    const long members = static_cast<long>(users_.array().size());
    std::string summary = countWithNoun(members, "__ZD_USER", "__ZD_USERS");
    if (numGuests_ >= 1) summary += "; " + countWithNoun(numGuests_, "__ZD_GUEST", "__ZD_GUESTS");

    // titles and lists run in parallel, one entry each per section, so a push to one needs a push
    // to the other. Section 0 carries the summary as its title: with 3 members and 1 guest, "3
    // members; 1 guest" in the English words.
    std::vector<std::string> titles{summary};
    std::vector<LTSectionedDataSource::Rows> lists;
    LTSectionedDataSource::Rows summaryRows;
    // With nobody listed, the summary section gets one blank row, so the table is not without
    // rows.
    if (members == 0) summaryRows.push_back(LTTableTextItem::itemWithText(""));
    lists.push_back(std::move(summaryRows));

    std::map<std::string, LTSectionedDataSource::Rows> groups;
    for (const Value& member : users_.array()) {
        const std::string name = member["username"].stringValue();
        const Value& avatar = member["avatarurl"];
        auto item = ForumTableItem::itemWithCaption(name, avatar.isString() ? std::string(avatar.string()) : NoAvatar,
                                                    profilePathFor(member));
        item->setLargeImage(true);
        // Members keep the reply's order within their group; only the groups are sorted.
        groups[groupOf(name)].push_back(item);
    }
    std::vector<std::string> letters;
    for (const auto& [letter, rows] : groups) letters.push_back(letter);
    // "#" comes before the letters in ASCII, so its group leads, as it does in the index.
    std::stable_sort(letters.begin(), letters.end(), lessNoCase);
    for (const std::string& letter : letters) {
        titles.push_back(letter);
        lists.push_back(std::move(groups[letter]));
    }
    setDataSource(make<OnlineTableDataSource>(std::move(lists), std::move(titles)));
}

Ref<LTTableViewDelegate> OnlineTableViewController::createDelegate() {
    return make<OnlineTableDelegate>(self<LTTableViewController>());
}

bool OnlineTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

void OnlineTableViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    // Rows have variable heights, so they are measured and laid out again for the new width.
    tableView()->reloadData();
}

} // namespace zd
