/*
 * Fetches one thread's poll, shows it as a two-section table with a pie chart, and sends the
 * member's vote. Loading the view sends the fetch; its reply passes through readPoll into the
 * members, and the table is rebuilt from those. A vote collects the ticked items from the data
 * source, and its success only starts another fetch, so the table is filled along a single path.
 * The chart holds no votes of its own: it asks this screen, which answers from dataForChart_, so
 * that array must be filled before the chart is built.
 */
#include "screens/poll/PollTableViewController.h"

#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHTheme.h"
#include "charts/CHXYGraph.h"
#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "screens/common/ScreenRotation.h"
#include "screens/poll/PollOptionItem.h"
#include "screens/poll/PollReply.h"
#include "screens/poll/PollSliceColors.h"
#include "screens/poll/PollTableDataSource.h"
#include "screens/poll/PollTableItem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace zd {

namespace {

// The place of the options among the sections that updateTableWithData hands to the data source;
// the two must change together.
constexpr long OptionsSection = 1;

std::string tr(std::string_view text) { return localizedString(text); }

// The integer a text starts with, as the platform reads it ("12abc" is 12);
// 0 for a text that does not start with digits.
std::int32_t leadingInteger(const std::string& text) {
    // Zero is also the answer for a number too large for 32 bits, because from_chars leaves the
    // value untouched when it fails.
    std::int32_t value = 0;
    const char* begin = text.data();
    while (begin != text.data() + text.size() && (*begin == ' ' || *begin == '\t')) ++begin;
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by hand.
    if (begin != text.data() + text.size() && *begin == '+') ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

// " (%@ votes - %@%%)" filled in as the platform's formatter does.
std::string votesText(const Value& votes, const Value& percent) {
    // The text is looked up before it is filled in, so a translation can change the words around
    // the numbers. Untranslated, 4 votes and a share of 40 give " (4 votes - 40%)".
    std::string format = tr(" (%@ votes - %@%%)");
    const std::string arguments[] = {reply::countText(reply::count(votes)),
                                     reply::numberText(reply::number(percent).value_or(0))};
    std::string text;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Arguments go in by order, votes first and then the share, so a translation has to keep
        // that order. A third "%@" would be copied as it stands, since next stops at 2.
        if (format.compare(i, 2, "%@") == 0 && next < 2) {
            text += arguments[next++];
            // Steps over the second character of the pair; the loop's own increment takes the
            // first.
            ++i;
        } else if (format.compare(i, 2, "%%") == 0) {
            text += '%';
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

} // namespace

PollTableViewController::PollTableViewController(const std::string& threadID)
    : LTTableViewController(UITableViewStyleGrouped), requests_(make<ZDAddonRequests>(*this)),
      threadID_(leadingInteger(threadID)) {
    setTitle(tr("Poll"));
    setVariableHeightRows(true);
}

PollTableViewController::~PollTableViewController() = default;

Ref<LTTableViewDelegate> PollTableViewController::createDelegate() {
    // The delegate gets the controller through its base type and casts it back when a row is
    // tapped.
    return make<PollTableDelegate>(self<LTTableViewController>());
}

void PollTableViewController::loadView() {
    LTTableViewController::loadView();
    // Comes after the base call because sending the request shows the loading label, which is
    // placed by this view's overlay rectangle.
    initialLoad();
}

bool PollTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

// Only the lowest bit of the flag counts; the others have no say here.
bool PollTableViewController::votingOffByBuild() const { return (zdF & 1) != 0; }

void PollTableViewController::showLoading(bool show) {
    if (show) setLoadingView(make<LTActivityLabel>(rectForOverlayView(), LTActivityLabelStyleBlackBezel, tr("Loading...")));
    else setLoadingView(nullptr);
}

void PollTableViewController::addonShowLoading(bool show) { showLoading(show); }

// ---- Requests

void PollTableViewController::initialLoad() {
    requests_->send(FetchPoll, "get_poll", {{"threadid", std::to_string(threadID_)}}, {.showLoading = true});
}

void PollTableViewController::votePressed() {
    std::string ids;
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(dataSource());
    // Before the first reply there may be no sectioned source. The ids then stay empty and the
    // press ends in the alert below.
    if (source && source->items().size() > OptionsSection) {
        const LTSectionedDataSource::Rows& options = source->items()[OptionsSection];
        for (size_t row = 0; row < options.size(); ++row) {
            auto option = cast<PollOptionItem>(options[row]);
            if (!option || !option->selected()) continue;
            // Older add-ons send no ids; they take the option's 1-based row.
            std::string id = option->optionID().isNull() ? std::to_string(row + 1) : option->optionID().stringValue();
            // The comma goes before every id but the first: rows 0 and 2 ticked, without ids from
            // the forum, give "1,3".
            ids += (ids.empty() ? "" : ",") + id;
        }
    }
    if (ids.empty()) {
        make<UIAlertView>("", tr("You must choose at least one option to vote on."), Weak<UIAlertViewDelegate>(),
                          tr("OK"))
            ->show();
        return;
    }
    // Never sent again by itself: the forum may have counted a vote whose
    // reply was lost, and refuses a second one.
    requests_->send(VotePoll, "vote_poll", {{"threadid", std::to_string(threadID_)}, {"options", ids}},
                    {.showLoading = true});
}

void PollTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    // The vote's own reply is not read for results; the new counts come with the fetch that
    // follows.
    case VotePoll: initialLoad(); break;
    case FetchPoll:
        // The members must be replaced first, as the table is built from them alone.
        takePoll(readPoll(reply.data()));
        updateTableWithData();
        break;
    default: break;
    }
}

void PollTableViewController::takePoll(PollReply poll) {
    if (poll.canVote) canVote_ = true;
    if (poll.multiple) multiple_ = true;
    totalCount_ = poll.total;
    pollTitle_ = std::move(poll.title);
    results_ = std::move(poll.options);
    pollStatus_ = std::move(poll.status);
}

// ---- The table

void PollTableViewController::updateTableWithData() {
    LTSectionedDataSource::Rows head, options;
    head.push_back(LTTableTextItem::itemWithText<LTTableGrayTextItem>(pollTitle_));

    // Remembers whether this reply led to a chart, since the labels below take slice colours only
    // when there are slices to match.
    bool charted = false;
    if (!results_.empty()) {
        // Votes are counts (readPoll), so every slice can be drawn; a poll
        // with no votes yet has no chart.
        if (pollVoteSum(results_) > 0) {
            // One record per option, in the options' order, so record i and row i belong together
            // and get the same colour.
            Array votes;
            for (const Value& option : results_) votes.push_back(option["votes"]);
            dataForChart_ = std::move(votes);
            buildChart();
            head.push_back(PollTableItem::itemWithGraph(pieChart_));
            charted = true;
        }
    }
    if (pollStatus_ && !pollStatus_->empty()) head.push_back(LTTableTextItem::itemWithText<LTTableLongTextItem>(*pollStatus_));
    if (multiple_ && canVote_)
        head.push_back(LTTableTextItem::itemWithText<LTTableLongTextItem>(tr("You can select multiple choices in this poll.")));

    for (size_t i = 0; i < results_.size(); ++i) {
        const Value& option = results_[i];
        auto item = LTTableTextItem::itemWithText<PollOptionItem>(option["title"].stringValue() +
                                                                  votesText(option["votes"], option["percent"]));
        item->setSelected(option["voted"].boolValue());
        // Without the key the item's id stays null, which is how votePressed knows to send the row
        // number instead.
        if (option.contains("optionid")) item->setOptionID(option["optionid"]);
        if (charted) {
            std::array<float, 3> color = pollSliceColor(i);
            item->setColor(color[0], color[1], color[2]);
        }
        options.push_back(item);
    }

    // All three must hold: the build allows voting, the forum lets this member vote, and somebody
    // is logged in.
    if (!votingOffByBuild() && canVote_ && DataManager::sharedDataManager()->loggedIn()) {
        auto vote = make<UIBarButtonItem>(tr("Vote"), UIBarButtonItemStyleBordered,
                                          UIAction(self<PollTableViewController>(), &PollTableViewController::votePressed));
        navigationItem()->setRightBarButtonItem(vote);
        // Stays off until the delegate handles a tap that changes a tick, even when the reply
        // brought options already ticked.
        vote->setEnabled(false);
    }
    // The order of the two lists sets the section numbers: the head is 0 and the options are 1.
    setDataSource(make<PollTableDataSource>(std::vector<LTSectionedDataSource::Rows>{std::move(head), std::move(options)},
                                            std::vector<std::string>{"", ""}));
}

void PollTableViewController::buildChart() {
    pieChart_ = CHXYGraph::graphWithFrame(CGRectZero);
    pieChart_->applyTheme(CHTheme::themeNamed(kCHSlateTheme));
    pieChart_->setPaddingLeft(5.0);
    pieChart_->setPaddingTop(5.0);
    pieChart_->setPaddingRight(5.0);
    pieChart_->setPaddingBottom(5.0);
    // A pie is drawn without axes, so the graph's axis set is taken away.
    pieChart_->setAxisSet(nullptr);

    auto pie = make<CHPieChart>();
    pie->setDataSource(self<PollTableViewController>());
    // A radius of 100 makes a pie 200 points across, which fits the results row of 300 by 260
    // points with the padding of 5 on each side.
    pie->setPieRadius(100.0);
    pie->setIdentifier("Poll Chart");
    // The first slice begins at 45 degrees and the rest follow counter-clockwise: votes of 1, 1
    // and 2 cover 45 to 135, 135 to 225, and 225 round to 45 again.
    pie->setStartAngle(static_cast<float>(M_PI / 4));
    pie->setSliceDirection(int(CHPieDirection::CounterClockwise));
    pie->setCenterAnchor(CGPointMake(0.5, 0.5));
    pieChart_->addPlot(pie);
}

// ---- The chart's records

unsigned PollTableViewController::answers() const { return NumberForRecord | SliceFills; }

std::size_t PollTableViewController::numberOfRecordsForPlot(CHPlot&) { return dataForChart_.size(); }

Value PollTableViewController::numberForPlot(CHPlot&, std::size_t field, std::size_t index) {
    // An index past the last record gets a null value instead of reading outside the array.
    if (index >= dataForChart_.size()) return {};
    if (field == CHPieChart::SliceWidth) return dataForChart_[index];
    // Any field other than the slice's width is answered with the record's own index.
    return static_cast<unsigned long long>(index);
}

Ref<CHFill> PollTableViewController::sliceFillForPieChart(CHPieChart&, std::size_t index) {
    // The same function colours the row's label, so both stay alike without sharing any state.
    std::array<float, 3> color = pollSliceColor(index);
    return CHFill::fillWithColor(CHColor::colorWithComponentRed(color[0], color[1], color[2], 1.0));
}

} // namespace zd
