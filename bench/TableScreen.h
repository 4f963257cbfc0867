// A phone screen holding one table of two-line thread rows, as a list
// screen shows them; the UI benchmarks scroll and draw it.
#pragma once

#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

#include <string>

namespace zd::bench {

// Makes each row's texts from its index alone, so a longer table needs no more data here, only a
// larger count.
class ThreadRows : public UITableViewDataSource {
public:
    explicit ThreadRows(long count) : count_(count) {}
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return count_; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        // A cell is made only when the table has none to reuse. A reused one still carries an
        // earlier row's texts, so both labels are set on every call.
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = make<UITableViewCell>(UITableViewCellStyleSubtitle, "row");
        cell->textLabel()->setText("Thread number " + std::to_string(path.row));
        // The remainder keeps the minutes between 0 and 59: row 75 reads 15.
        cell->detailTextLabel()->setText("Last post by someone, " + std::to_string(path.row % 60) + " minutes ago");
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }

private:
    long count_;
};

// The rows exist from construction, but the window and table are made only when launching
// finishes, so a benchmark must launch the app before it uses them.
class TableApp : public UIApplicationDelegate {
public:
    explicit TableApp(long rowCount) : rows(make<ThreadRows>(rowCount)) {}
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        // Starts 20 points down and ends at 480.
        table = make<UITableView>(CGRectMake(0, 20, 320, 460));
        table->setDataSource(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    Ref<ThreadRows> rows;
    Ref<UIWindow> window;
    Ref<UITableView> table;
};

} // namespace zd::bench
