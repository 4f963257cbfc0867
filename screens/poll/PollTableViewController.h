// PollTableViewController: a thread's poll on a screen of its own.
//
// Opened only from the thread screen's "View Poll" row, through the path
// that screen registers for itself ("zd://poll-<seed>/(initWithThreadID:)",
// flip transition); content links never reach it. Its view asks the forum
// for the poll ("get_poll") each time it is made and shows the question,
// the results as a pie chart (when any votes were cast), the poll's status
// and one row per option with its votes and share, labelled in its slice's
// colour. A logged-in member the forum lets vote ticks one option (or
// several in a multiple-choice poll) and presses Vote ("vote_poll"); a
// taken vote fetches the poll again and rebuilds the whole table.
//
// The screen is the pie chart's data source: the records are the options'
// "votes" as the reply gave them. "canvote" and "multiple" are only ever
// raised by a reply, never lowered on the same screen.
#pragma once

#include "charts/CHPieChart.h"
#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "screens/poll/PollReply.h"

#include <optional>
#include <string>

namespace zd {

class CHXYGraph;
class UIBarButtonItem;

class PollTableViewController : public LTTableViewController,
                                public CHPieChartDataSource,
                                public ZDAddonRequestsDelegate {
public:
    // The add-on requests' modes.
    enum Mode { FetchPoll = 1, VotePoll = 2 };

    // threadID: the path's text; text that does not start with digits gives 0.
    explicit PollTableViewController(const std::string& threadID = {});
    ~PollTableViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // Asks the forum for the poll.
    void initialLoad();
    // Sends the ticked options' ids (their row numbers where the forum gave
    // no ids); with none ticked it only says so.
    void votePressed();
    // Builds both sections, the chart and the Vote button from the last reply.
    void updateTableWithData();
    // The build turns voting off (the flag zdF): no Vote button, option
    // taps only lose their highlight.
    virtual bool votingOffByBuild() const;

    std::int32_t threadID() const { return threadID_; }
    const Ref<CHXYGraph>& pieChart() const { return pieChart_; }
    const Array& dataForChart() const { return dataForChart_; }
    const Array& results() const { return results_; }
    const std::string& pollTitle() const { return pollTitle_; }
    const std::optional<std::string>& pollStatus() const { return pollStatus_; }
    std::int32_t totalCount() const { return totalCount_; }
    bool canVote() const { return canVote_; }
    bool multiple() const { return multiple_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }

    // CHPieChartDataSource
    unsigned answers() const override;
    std::size_t numberOfRecordsForPlot(CHPlot& plot) override;
    Value numberForPlot(CHPlot& plot, std::size_t field, std::size_t index) override;
    Ref<CHFill> sliceFillForPieChart(CHPieChart& pieChart, std::size_t index) override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    void takePoll(PollReply poll);
    // The chart of this build, over the options' votes.
    void buildChart();

    Ref<ZDAddonRequests> requests_;
    std::int32_t threadID_ = 0;
    Ref<CHXYGraph> pieChart_;
    Array dataForChart_;
    Array results_;
    std::string pollTitle_;
    std::optional<std::string> pollStatus_;
    std::int32_t totalCount_ = 0;
    bool canVote_ = false;
    bool multiple_ = false;
};

} // namespace zd
