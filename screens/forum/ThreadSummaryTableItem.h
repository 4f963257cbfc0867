// ThreadSummaryTableItem and its cell: one row of every thread list (a
// forum's threads, stickies and announcements, current threads, search
// results) and of the message and subscription lists, which reuse it with
// their own flags. The row shows the title, the last poster and date, an
// optional preview, the poster's avatar, the reply count in a rounded badge
// and small status icons; selecting it opens the item's URL.
//
// Sizes follow the preferences the data manager holds: previews
// (pShowThreadPreview), avatars (pShowAvatars) and the reading font size
// (pFontSize).
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTThumbView;
class UIImageView;
class UILabel;

class ThreadSummaryTableItem : public LTTableTextItem {
public:
    // Title and preview may be null (nullopt), which the add-on sends for
    // a missing value; the item's text is the title.
    static Ref<ThreadSummaryTableItem> itemWithText(std::optional<std::string> title,
                                                    std::optional<std::string> summary, std::string poster,
                                                    std::string date, std::int32_t newPosts, bool announcement,
                                                    std::string URL);

    const std::optional<std::string>& threadTitle() const { return threadTitle_; }
    void setThreadTitle(std::optional<std::string> title);
    const std::optional<std::string>& threadSummary() const { return threadSummary_; }
    void setThreadSummary(std::optional<std::string> summary) { threadSummary_ = std::move(summary); }
    const std::string& threadPoster() const { return threadPoster_; }
    void setThreadPoster(std::string poster) { threadPoster_ = std::move(poster); }
    const std::string& threadDate() const { return threadDate_; }
    void setThreadDate(std::string date) { threadDate_ = std::move(date); }
    // Empty: no avatar of its own.
    const std::string& threadAvatar() const { return threadAvatar_; }
    void setThreadAvatar(std::string avatar) { threadAvatar_ = std::move(avatar); }
    // nullopt: no badge.
    const std::optional<std::string>& threadPosts() const { return threadPosts_; }
    void setThreadPosts(std::optional<std::string> posts) { threadPosts_ = std::move(posts); }
    // The vote count of the branded vote feature; nullopt: none.
    const std::optional<std::int64_t>& diggs() const { return diggs_; }
    void setDiggs(std::optional<std::int64_t> diggs) { diggs_ = diggs; }

    std::int32_t threadID() const { return threadID_; }
    void setThreadID(std::int32_t id) { threadID_ = id; }
    // 0 nothing new, 1 unread, 2 replied (message rows).
    std::int32_t threadNew() const { return threadNew_; }
    void setThreadNew(std::int32_t value) { threadNew_ = value; }
    bool threadAnnouncement() const { return threadAnnouncement_; }
    void setThreadAnnouncement(bool value) { threadAnnouncement_ = value; }
    // Show the preview even when the preference is off.
    bool showPreview() const { return showPreview_; }
    void setShowPreview(bool value) { showPreview_ = value; }
    bool hasAttachments() const { return hasAttachments_; }
    void setHasAttachments(bool value) { hasAttachments_ = value; }
    bool hasPoll() const { return hasPoll_; }
    void setHasPoll(bool value) { hasPoll_ = value; }
    // A private message: shows the unread or replied icon.
    bool isPM() const { return isPM_; }
    void setIsPM(bool value) { isPM_ = value; }
    bool isWDGuide() const { return isWDGuide_; }
    void setIsWDGuide(bool value) { isWDGuide_ = value; }
    bool isWDOffers() const { return isWDOffers_; }
    void setIsWDOffers(bool value) { isWDOffers_ = value; }

    // Whether the row shows its preview: the preference or showPreview, and
    // a preview that is null or not blank.
    bool wantsPreview() const;

private:
    std::optional<std::string> threadTitle_, threadSummary_;
    std::string threadPoster_, threadDate_, threadAvatar_;
    std::optional<std::string> threadPosts_;
    std::optional<std::int64_t> diggs_;
    std::int32_t threadID_ = 0;
    std::int32_t threadNew_ = 0;
    bool threadAnnouncement_ = false;
    bool showPreview_ = false;
    bool hasAttachments_ = false;
    bool hasPoll_ = false;
    bool isPM_ = false;
    bool isWDGuide_ = false;
    bool isWDOffers_ = false;
};

class ThreadSummaryTableItemCell : public LTTableTextItemCell {
public:
    static constexpr CGFloat kRowHeight = 65;
    static constexpr CGFloat kPreviewRowHeight = 105;
    static constexpr CGFloat kTabletExtraHeight = 10;
    static constexpr CGFloat kIconSize = 12;

    ThreadSummaryTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                               const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Each made on first use and added to the content view.
    const Ref<UILabel>& threadTitleLabel();
    const Ref<UILabel>& threadSummaryLabel();
    const Ref<UILabel>& threadPosterLabel();
    const Ref<UILabel>& threadDateLabel();
    const Ref<UILabel>& threadPosts();
    const Ref<LTThumbView>& threadAvatar();
    // The status icons of the current item, right to left.
    const std::vector<Ref<UIImageView>>& statusIcons() const { return icons_; }
    // The small vote badge (OmbrelDiggView) of the branded vote feature,
    // when the item has votes.
    const Ref<UIView>& diggView() const { return diggView_; }

    // The width rows lay out against: the application frame's in the
    // present orientation.
    static CGFloat rowWidth();

private:
    // The reply badge's width with room for any count: a count too long for
    // the usual box widens it to the left, and the icons and the poster's
    // name beside it give way.
    static constexpr CGFloat kBadgeWidth = 35;
    void addIcon(const char* name, CGFloat x);
    CGFloat badgeGrowth() const { return badgeWidth_ - kBadgeWidth; }

    Ref<UILabel> threadTitleLabel_, threadSummaryLabel_, threadPosterLabel_, threadDateLabel_, threadPosts_;
    Ref<LTThumbView> threadAvatar_;
    Ref<UIView> diggView_;
    std::vector<Ref<UIImageView>> icons_;
    CGFloat badgeWidth_ = kBadgeWidth;
};

} // namespace zd
