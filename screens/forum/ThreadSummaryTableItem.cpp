/*
 * Holds the data of a thread or message row and draws it in a reusable cell. The table first asks
 * for a row height, which depends on wantsPreview() and the device; setObject then fills the
 * labels, measures the count badge and adds the status icons, and layoutSubviews places the
 * labels, avatar and badges. The badge width is the state that ties the last two together:
 * setObject computes it, and both the icon positions and the later frames give way by
 * badgeGrowth(). Since cells are reused, setObject first removes the icons and vote badge of the
 * former row.
 */
#include "screens/forum/ThreadSummaryTableItem.h"

#include "core/state/DataManager.h"
#include "lattice/controls/LTThumbView.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/OmbrelDiggView.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zd {

namespace {

constexpr const char* kNoAvatar = "bundle://noavatar.png";

// Font sizes by the reading-size preference 0 to 4; any other value reads as 2.
struct FontSizes {
    CGFloat title, summary, poster, date;
};
// Looks the sizes up afresh on each call. A preference of 4 gives a title of 19 and a date of 16;
// a preference of 7 or -1 falls back to entry 2, with a title of 16.
FontSizes fontSizes() {
    static constexpr std::array<FontSizes, 5> table = {{
        {13, 9, 9, 8},
        {15, 11, 11, 10},
        {16, 13, 12, 12},
        {17, 15, 13, 14},
        {19, 17, 15, 16},
    }};
    int size = DataManager::sharedDataManager()->pFontSize();
    return table[static_cast<size_t>(size >= 0 && size <= 4 ? size : 2)];
}

bool previewsOn() { return DataManager::sharedDataManager()->pShowThreadPreview(); }
bool avatarsOn() { return DataManager::sharedDataManager()->pShowAvatars(); }

// The clear background lets the cell's own background colour show through; the count badge sets a
// solid one afterwards.
Ref<UILabel> makeLabel(UIView& parent, const Ref<UIFont>& font) {
    Ref<UILabel> label = make<UILabel>();
    label->setFont(font);
    label->setBackgroundColor(UIColor::clearColor());
    parent.addSubview(label);
    return label;
}

} // namespace

// --- Item ---------------------------------------------------------------------

Ref<ThreadSummaryTableItem> ThreadSummaryTableItem::itemWithText(std::optional<std::string> title,
                                                                 std::optional<std::string> summary,
                                                                 std::string poster, std::string date,
                                                                 std::int32_t newPosts, bool announcement,
                                                                 std::string URL) {
    Ref<ThreadSummaryTableItem> item = make<ThreadSummaryTableItem>();
    item->setThreadTitle(std::move(title));
    item->setThreadSummary(std::move(summary));
    item->setThreadPoster(std::move(poster));
    item->setThreadDate(std::move(date));
    item->setThreadNew(newPosts);
    item->setThreadAnnouncement(announcement);
    item->setURL(std::move(URL));
    return item;
}

void ThreadSummaryTableItem::setThreadTitle(std::optional<std::string> title) {
    // Copies the title, so it has to come before the move below empties it. A null title becomes
    // an empty item text, while threadTitle_ keeps the difference between null and empty.
    setText(title.value_or(std::string()));
    threadTitle_ = std::move(title);
}

bool ThreadSummaryTableItem::wantsPreview() const {
    // Either switch is enough: the row's own flag or the preference.
    if (!showPreview_ && !previewsOn()) return false;
    // A null summary still asks for the tall row, but a blank one does not. With previews on, a
    // null summary gives a phone row of 105 and a summary of two spaces gives 65.
    return !threadSummary_ || !isEmptyOrWhitespace(*threadSummary_);
}

// --- Cell ---------------------------------------------------------------------

ThreadSummaryTableItemCell::ThreadSummaryTableItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableTextItemCell(style, reuseIdentifier) {}

CGFloat ThreadSummaryTableItemCell::rowWidth() {
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // The application frame is taken as portrait-based, so in landscape its height is the row's
    // width: a frame of 300 by 480 gives 480.
    return UIInterfaceOrientationIsLandscape(LTInterfaceOrientation()) ? frame.size.height : frame.size.width;
}

CGFloat ThreadSummaryTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>& object) {
    auto* item = dynamic_cast<const ThreadSummaryTableItem*>(object.get());
    // An object that is no thread item gets the plain height. On a tablet the two heights become
    // 75 and 115.
    CGFloat height = item && item->wantsPreview() ? kPreviewRowHeight : kRowHeight;
    return LTIsPad() ? height + kTabletExtraHeight : height;
}

const Ref<UILabel>& ThreadSummaryTableItemCell::threadTitleLabel() {
    // This font is only a start, as setObject sets the title's font again for each row it binds.
    if (!threadTitleLabel_) threadTitleLabel_ = makeLabel(*contentView(), UIFont::boldSystemFontOfSize(fontSizes().title));
    return threadTitleLabel_;
}

const Ref<UILabel>& ThreadSummaryTableItemCell::threadSummaryLabel() {
    if (!threadSummaryLabel_) {
        threadSummaryLabel_ = makeLabel(*contentView(), UIFont::systemFontOfSize(fontSizes().summary));
        threadSummaryLabel_->setTextColor(UIColor::darkGrayColor());
        // Zero lifts the limit on lines, so the text wraps for as long as the 40-point frame from
        // layoutSubviews has room.
        threadSummaryLabel_->setNumberOfLines(0);
        threadSummaryLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
    }
    return threadSummaryLabel_;
}

const Ref<UILabel>& ThreadSummaryTableItemCell::threadPosterLabel() {
    if (!threadPosterLabel_) {
        threadPosterLabel_ = makeLabel(*contentView(), UIFont::systemFontOfSize(fontSizes().poster));
        threadPosterLabel_->setTextColor(UIColor::blackColor());
        threadPosterLabel_->setNumberOfLines(1);
        // A long name shrinks to fit its single line, down to the minimum size set next, before it
        // is cut.
        threadPosterLabel_->setAdjustsFontSizeToFitWidth(true);
        threadPosterLabel_->setMinimumFontSize(10);
    }
    return threadPosterLabel_;
}

const Ref<UILabel>& ThreadSummaryTableItemCell::threadDateLabel() {
    if (!threadDateLabel_) {
        threadDateLabel_ = makeLabel(*contentView(), UIFont::systemFontOfSize(fontSizes().date));
        threadDateLabel_->setTextAlignment(UITextAlignment::Right);
        if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
            threadDateLabel_->setTextColor(sheet->forumViewThreadDateTextColor());
        threadDateLabel_->setNumberOfLines(1);
        threadDateLabel_->setAdjustsFontSizeToFitWidth(true);
        threadDateLabel_->setMinimumFontSize(10);
    }
    return threadDateLabel_;
}

const Ref<UILabel>& ThreadSummaryTableItemCell::threadPosts() {
    if (!threadPosts_) {
        threadPosts_ = makeLabel(*contentView(), UIFont::boldSystemFontOfSize(12));
        threadPosts_->setTextColor(UIColor::whiteColor());
        threadPosts_->setTextAlignment(UITextAlignment::Center);
        // A starting colour only; setObject recolours the badge for each row that has a count.
        threadPosts_->setBackgroundColor(UIColor::blueColor());
        threadPosts_->setAdjustsFontSizeToFitWidth(true);
        threadPosts_->layer()->setCornerRadius(5);
        // The corner radius alone does not clip the label's content; masking makes the badge
        // round.
        threadPosts_->layer()->setMasksToBounds(true);
    }
    return threadPosts_;
}

const Ref<LTThumbView>& ThreadSummaryTableItemCell::threadAvatar() {
    if (!threadAvatar_) {
        threadAvatar_ = make<LTThumbView>();
        threadAvatar_->setBackgroundColor(UIColor::clearColor());
        threadAvatar_->setContentMode(UIViewContentModeScaleAspectFit);
        // Gives the view a picture from the start, for the time until setObject supplies the
        // poster's own.
        threadAvatar_->setThumbURL(kNoAvatar);
        contentView()->addSubview(threadAvatar_);
    }
    return threadAvatar_;
}

// Adds one icon at the given left edge and records it in icons_, which is how setObject finds the
// icons to remove when the cell is reused. Adding an icon to the content view without recording it
// would leave it on later rows.
void ThreadSummaryTableItemCell::addIcon(const char* name, CGFloat x) {
    Ref<UIImageView> icon = make<UIImageView>(UIImage::imageNamed(name));
    icon->setFrame(CGRectMake(x, 5, kIconSize, kIconSize));
    icon->setAccessibilityLabel(name);
    contentView()->addSubview(icon);
    icons_.push_back(std::move(icon));
}

void ThreadSummaryTableItemCell::setObject(const Ref<Object>& object) {
    // Rebinding the same object does nothing, so changes made to an item after it was bound are
    // not picked up by passing it again.
    if (object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    // The row draws its own labels; the stock one stays empty.
    textLabel()->setText({});
    setAccessoryType(UITableViewCellAccessoryNone);
    for (const Ref<UIImageView>& icon : icons_) icon->removeFromSuperview();
    icons_.clear();
    // The vote badge is dropped rather than hidden, because layoutSubviews takes its presence as
    // the sign to indent the title and preview.
    if (diggView_) {
        diggView_->removeFromSuperview();
        diggView_.reset();
    }
    auto* item = dynamic_cast<const ThreadSummaryTableItem*>(object.get());
    if (!item) return;
    DataManager& data = *DataManager::sharedDataManager();

    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            Ref<UIView> background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }

    threadTitleLabel()->setText(item->threadTitle().value_or(std::string()));
    // Only an unread row keeps the bold title.
    threadTitleLabel()->setFont(item->threadNew() == 1 ? UIFont::boldSystemFontOfSize(fontSizes().title)
                                                       : UIFont::systemFontOfSize(16));

    // Reset first, since a reused cell may still carry the wider badge of its former row.
    badgeWidth_ = kBadgeWidth;
    if (item->threadPosts()) {
        Ref<UIColor> tint = data.navbarTint() ? data.navbarTint() : UIColor::blueColor();
        // The tint marks rows with something new; a threadNew of 0 turns the badge grey.
        threadPosts()->setBackgroundColor(item->threadNew() > 0 ? tint : UIColor::grayColor());
        threadPosts()->setText(*item->threadPosts());
        // The whole count, clear of the rounded corners.
        constexpr CGFloat kBadgePadding = 4;
        // Text 20 points wide needs 28 with padding, so the badge stays at 35. Text 40.2 points
        // wide rounds up to 41 and needs 49, so badgeGrowth() becomes 14.
        badgeWidth_ = std::max(kBadgeWidth, std::ceil(sizeWithFont(*item->threadPosts(), threadPosts()->font()).width) +
                                                2 * kBadgePadding);
    }
    threadPosts()->setHidden(!item->threadPosts());

    // wantsPreview() is also true for a null summary, so the value must be checked before it is
    // dereferenced. Such a row is tall but has an empty preview label.
    const bool preview = item->wantsPreview() && item->threadSummary() && !isEmptyOrWhitespace(*item->threadSummary());
    threadSummaryLabel()->setText(preview ? *item->threadSummary() : std::string());

    // With avatars off the address is not set at all, and the view is merely hidden. With them on,
    // an empty address must set the placeholder again, or a reused cell would keep the former
    // poster's picture.
    if (avatarsOn()) threadAvatar()->setThumbURL(item->threadAvatar().empty() ? kNoAvatar : item->threadAvatar());
    threadAvatar()->setHidden(!avatarsOn());

    threadPosterLabel()->setText(item->threadPoster());
    threadDateLabel()->setText(item->threadDate());

    // Left edge of the icon nearest the badge. For a row width of 320 and a usual badge this is
    // 260, so the 12-point icon ends at 272, 3 points short of the badge at 275.
    CGFloat slot = rowWidth() - 60 - badgeGrowth();
    if (item->isPM() && item->threadNew() > 0) {
        // The message icon sits at the right edge, at 290 for a width of 320. A threadNew of 1
        // shows the unread icon and a higher value the replied one.
        addIcon(item->threadNew() == 1 ? "unread.png" : "replied.png", rowWidth() - 30);
        // The other icons now start left of the message icon: at 274 for a width of 320, ending 4
        // points before it.
        slot = rowWidth() - 46 - badgeGrowth();
    }
    // Places icons from right to left without gaps for absent ones: each takes 12 points plus 4 of
    // space. From 260, an announcement with a poll but no attachment uses 260 and 244.
    auto next = [&](const char* name) {
        addIcon(name, slot);
        slot -= 16;
    };
    if (item->threadAnnouncement()) next("exclamation.png");
    if (item->hasAttachments()) next("paperclip.png");
    if (item->hasPoll()) next("poll.png");

    // The voting edition's count; the lists' badge takes no vote.
    if (item->diggs()) {
        // Only created here; its frame comes from layoutSubviews.
        diggView_ = make<OmbrelDiggView>(Value(*item->diggs()), true);
        contentView()->addSubview(diggView_);
    }
}

void ThreadSummaryTableItemCell::layoutSubviews() {
    // The base class lays out first, so the frames set below are the ones that stand.
    LTTableTextItemCell::layoutSubviews();
    const bool pad = LTIsPad();
    const bool landscape = UIInterfaceOrientationIsLandscape(LTInterfaceOrientation());
    const bool avatars = avatarsOn();
    const CGFloat W = rowWidth();
    // How far the poster moves left when there is no avatar. It brings the poster's left edge to 5
    // on both devices (50 - 45 and 40 - 35), in line with the title.
    const CGFloat A = avatars ? 0 : (pad ? 45 : 35);
    // Room for the vote badge, which spans 3 to 38. The title and preview then start at 45 instead
    // of 5 and lose the same 40 points of width, so their right edge stays at W - 15.
    const CGFloat D = diggView_ ? 40 : 0;
    if (diggView_) diggView_->setFrame(CGRectMake(3, 50, 35, 35));
    if (avatars) threadAvatar()->setFrame(pad ? CGRectMake(5, 5, 40, 40) : CGRectMake(5, 5, 30, 30));
    threadTitleLabel()->setFrame(CGRectMake(D + 5, pad ? 50 : 40, W - 20 - D, 20));
    // Ends at 100 on a phone and 110 on a tablet, within the preview row heights of 105 and 115.
    // In a short row the label reaches past the bottom, but its text is empty there.
    threadSummaryLabel()->setFrame(CGRectMake(D + 5, pad ? 70 : 60, W - 20 - D, 40));
    if (pad) {
        // Tablet frames are fixed per orientation. With an avatar the name ends at 517 or 379, far
        // enough from the right edge that it does not need badgeGrowth().
        threadPosterLabel()->setFrame(CGRectMake(50 - A, 10, landscape ? 467 : 329, 16));
        threadDateLabel()->setFrame(landscape ? CGRectMake(495, 25, 502, 16) : CGRectMake(384, 25, 364, 16));
    } else {
        // At a width of 320 with an avatar the name runs from 40 to 260, clear of the badge at
        // 275; each point the badge grows is taken from the name's width.
        threadPosterLabel()->setFrame(CGRectMake(40 - A, 5, W - 100 - badgeGrowth(), 16));
        // The right-aligned date ends at W - 10 in portrait, level with the badge, and at W - 20
        // in landscape.
        threadDateLabel()->setFrame(CGRectMake(W - 180, 21, landscape ? 160 : 170, 16));
    }
    // The right edge stays at W - 10, so a wider badge grows to the left only.
    threadPosts()->setFrame(CGRectMake(W - 10 - badgeWidth_, 3, badgeWidth_, 16));
}

} // namespace zd
