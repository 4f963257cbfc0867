// OmbrelThreadTitleDiggItem and its cell: the header row of a thread in the
// branded edition whose members vote for threads. The row shows the
// thread's title beside a vote badge (OmbrelDiggView) that takes one tap
// to vote when the member has not voted yet; it is 65 points high whatever
// the title, which wraps inside its 40-point label.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <cstdint>
#include <string>

namespace zd {

class OmbrelDiggView;
class UILabel;

class OmbrelThreadTitleDiggItem : public LTTableTextItem {
public:
    const std::string& threadTitle() const { return threadTitle_; }
    void setThreadTitle(std::string title) { threadTitle_ = std::move(title); }
    // The vote count as the add-on sent it.
    const Value& diggs() const { return diggs_; }
    void setDiggs(Value diggs) { diggs_ = std::move(diggs); }
    std::int64_t threadID() const { return threadID_; }
    void setThreadID(std::int64_t threadID) { threadID_ = threadID; }
    // This member has voted already: the badge takes no tap.
    bool hasDigged() const { return hasDigged_; }
    void setHasDigged(bool digged) { hasDigged_ = digged; }

private:
    std::string threadTitle_;
    Value diggs_;
    std::int64_t threadID_ = 0;
    bool hasDigged_ = false;
};

class OmbrelThreadTitleDiggItemCell : public LTTableTextItemCell {
public:
    static constexpr CGFloat kRowHeight = 65;

    OmbrelThreadTitleDiggItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                                  const std::string& reuseIdentifier = {});
    ~OmbrelThreadTitleDiggItemCell() override;

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Made on first use.
    const Ref<UILabel>& threadTitleLabel();
    const Ref<OmbrelDiggView>& diggView() const { return diggView_; }

private:
    Ref<UILabel> threadTitleLabel_;
    Ref<OmbrelDiggView> diggView_;
};

} // namespace zd
