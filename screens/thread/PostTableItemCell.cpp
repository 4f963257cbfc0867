/*
 * Measures, fills and lays out one post as a table row, and opens a bar of actions over the table.
 * The row height is computed from the item alone, without a cell, so its widths, column counts and
 * video heights must agree with those the layout uses. Setting an object creates the parts it
 * needs, clears what a reused cell kept and loads the video and thumbnails; layout then gives each
 * part its frame. Taps leave through a URL, a notification named by the item's seed, or the
 * responder chain to the screen's PostRowActions.
 */
#include "screens/thread/PostTableItemCell.h"

#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWebView.h"
#include "screens/common/ContentWebViewDelegate.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/thread/PostRowActions.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostThumbView.h"
#include "screens/thread/PostVideoTemplate.h"

#include <algorithm>

namespace zd {

namespace {

// Where the header ends on each device, which is also where the button bar opens. The iPad's 150
// is the 30-point strip plus the 120-point header that layoutSubviews places with literal numbers,
// so a change there has to be made here too.
constexpr CGFloat kPhoneHeaderHeight = 65, kPadHeaderBottom = 150;
// A step is an 80-point button with 5 points on either side; a row is a 30-point button with 10
// above and 10 below.
constexpr CGFloat kBarButtonStep = 90, kBarRowHeight = 50;

// Null when the global style sheet is of another class, so callers test it and leave the colour or
// font at a fallback.
Ref<DefaultStyleSheet> appSheet() {
    return std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
}

bool isLandscape() { return UIInterfaceOrientationIsLandscape(LTInterfaceOrientation()); }

// The application frame's width in portrait, its height in landscape: the
// screen's long or short side less the status bar, as the layout counts it.
CGFloat readingWidth() {
    const CGRect frame = UIScreen::mainScreen()->applicationFrame();
    return isLandscape() ? frame.size.height : frame.size.width;
}

int fontSizePreference() { return DataManager::sharedDataManager()->pFontSize(); }

// The body label's width by device and orientation, and the inset its text
// keeps from each edge. The row is measured with the text in the width it
// is drawn in: in any other, its lines would be more or fewer than those
// drawn, which a long post shows as lines over the row below or as screens
// of blank.
constexpr CGFloat kBodyInset = 5;

// On a phone in portrait the label is 305 wide and its text 295, once the 5-point inset is taken
// from both edges.
CGFloat bodyLabelWidth() { return LTIsPad() ? readingWidth() - 30 : isLandscape() ? 465 : 305; }

CGFloat bodyTextWidth() { return bodyLabelWidth() - 2 * kBodyInset; }

// The likes' label, under the body, is measured the same way.
constexpr CGFloat kLikesInset = 5;

CGFloat likesLabelWidth() { return readingWidth() - 15; }

CGFloat likesTextWidth() { return likesLabelWidth() - 2 * kLikesInset; }

Ref<UILabel> plainLabel(const Ref<UIFont>& font, const Ref<UIColor>& color) {
    auto label = make<UILabel>();
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    if (color) label->setTextColor(color);
    return label;
}

// Null for a value outside the enum, which the add-on could send; setObject then leaves the marker
// without an image.
const char* presenceImage(std::int32_t presence) {
    switch (presence) {
    case PostTableItem::Offline: return "bundle://online_off.png";
    case PostTableItem::Online: return "bundle://online_on.png";
    case PostTableItem::Hidden: return "bundle://online_hidden.png";
    default: return nullptr;
    }
}

// A video frame's height by device, and whether the template fits at all.
std::optional<std::string> filledVideo(const PostTableItem& item, double width) {
    if (item.articleVideo().empty()) return std::nullopt;
    const bool pad = LTIsPad();
    // The width only shapes the filled snippet. The row measurement passes 0 because it asks no
    // more than whether there is a snippet to make room for.
    return PostVideoTemplate::fill(item.articleVideo(), PostVideoTemplate::qualityHost(), pad ? "hd" : "mobile",
                                   width, pad ? 400 : 200);
}

// The height passed in is ignored: the view is asked what it needs at the given width, and the
// answer replaces it.
void sizeToText(UIView& label, CGRect frame) {
    frame.size.height = label.sizeThatFits(CGSizeMake(frame.size.width, 0)).height;
    label.setFrame(frame);
}

} // namespace

PostTableItemCell::PostTableItemCell(UITableViewCellStyle style, const std::string&)
    : LTTableTextItemCell(style, std::string()) {}

PostTableItemCell::~PostTableItemCell() {
    // An empty page stops a playing video before the view goes.
    if (articleVideoView_) articleVideoView_->loadHTMLString("", std::nullopt);
    // The bar is a subview of the table, not of this cell, so it would stay on screen after the
    // cell is gone.
    if (buttonBar_) buttonBar_->removeFromSuperview();
}

// Null when the row's object is not a post, or when there is none; callers check before reading
// it.
Ref<PostTableItem> PostTableItemCell::post() const { return std::dynamic_pointer_cast<PostTableItem>(object()); }

// --- Measuring -----------------------------------------------------------------------------------

CGFloat PostTableItemCell::bodyFontSize(int fontSize) {
    // Size 2 and values outside 0 to 4 share the default of 14 points.
    switch (fontSize) {
    case 0: return 10;
    case 1: return 12;
    case 3: return 16;
    case 4: return 18;
    default: return 14;
    }
}

// Runs from 8 to 16 points; the 8 is also the minimum that the date label may shrink to.
CGFloat PostTableItemCell::dateFontSize(int fontSize) { return bodyFontSize(fontSize) - 2; }

size_t PostTableItemCell::thumbnailCount(const PostTableItem& item) {
    // With attachments turned off the count is 0, which removes both the grid and the height
    // reserved for it, since measuring and filling both ask here.
    if (!DataManager::sharedDataManager()->pShowAttachments()) return 0;
    // Only images with a thumbnail get one; neither list is read past its end.
    return std::min(item.postImages().size(), item.postImageThumbnails().size());
}

CGFloat PostTableItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto item = std::dynamic_pointer_cast<PostTableItem>(object);
    if (!item) return LTTableTextItemCell::tableViewRowHeightForObject(tableView, object);
    const bool pad = LTIsPad();
    // The fixed part of the row: the header and the margins around the text. On a phone the body
    // starts at 75, so 25 of the 100 points are left below it.
    CGFloat height = pad ? 200 : 100;
    if (const Ref<LTStyledText>& body = item->postBody()) {
        // A font already set on the text is kept. Otherwise it gets the size that postBodyLabel()
        // uses, because text measured in another font would not match the height it is drawn at.
        if (!body->font()) body->setFont(UIFont::systemFontOfSize(bodyFontSize(fontSizePreference())));
        body->setWidth(bodyTextWidth());
        height += body->height();
    }
    if (const Ref<LTStyledText>& likes = item->likesText()) {
        if (!likes->font()) likes->setFont(UIFont::systemFontOfSize(10));
        likes->setWidth(likesTextWidth());
        height += likes->height();
    }
    if (const size_t count = thumbnailCount(*item)) {
        // Gives 3 or 5 columns on a phone and 4 or 6 on an iPad, portrait first. thumbnailFrame()
        // reaches the same numbers by subtracting from the landscape count; if the two differ, the
        // grid runs out of the row or leaves a blank band.
        const size_t columns = (pad ? 4 : 3) + (isLandscape() ? 2 : 0);
        // Rounds up, so a partly filled last row still gets its height. Seven thumbnails on a
        // phone in portrait make (7 + 2) / 3 = 3 rows, adding 3 * 85 + 20 = 275 points.
        const size_t rows = (count + columns - 1) / columns;
        height += static_cast<CGFloat>(rows) * (pad ? 165 : 85) + 20;
    }
    // The video's own height, 400 or 200, plus 10 points of margin.
    if (filledVideo(*item, 0)) height += pad ? 410 : 210;
    return height;
}

// --- Parts ---------------------------------------------------------------------------------------

const Ref<UILabel>& PostTableItemCell::postTitleLabel() {
    if (!postTitleLabel_) {
        auto sheet = appSheet();
        postTitleLabel_ = plainLabel(UIFont::boldSystemFontOfSize(bodyFontSize(fontSizePreference())),
                                     sheet ? sheet->threadViewPostTitleTextColor() : nullptr);
        postTitleLabel_->setNumberOfLines(0);
        postTitleLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        contentView()->addSubview(postTitleLabel_);
    }
    return postTitleLabel_;
}

const Ref<LTStyledTextLabel>& PostTableItemCell::postBodyLabel() {
    if (!postBodyLabel_) {
        postBodyLabel_ = make<LTStyledTextLabel>();
        postBodyLabel_->setBackgroundColor(UIColor::clearColor());
        postBodyLabel_->setFont(UIFont::systemFontOfSize(bodyFontSize(fontSizePreference())));
        postBodyLabel_->setTextColor(UIColor::blackColor());
        postBodyLabel_->setContentInset(UIEdgeInsetsMake(kBodyInset, kBodyInset, kBodyInset, kBodyInset));
        postBodyLabel_->setTag(kBodyTag);
        // Below the header, so an open header never hides behind the text.
        contentView()->insertSubviewBelowSubview(postBodyLabel_, headerBar());
    }
    return postBodyLabel_;
}

const Ref<LTStyledTextLabel>& PostTableItemCell::likesTextLabel() {
    if (!likesTextLabel_) {
        likesTextLabel_ = make<LTStyledTextLabel>();
        likesTextLabel_->setBackgroundColor(UIColor::clearColor());
        likesTextLabel_->setFont(UIFont::systemFontOfSize(10));
        likesTextLabel_->setTextColor(UIColor::blackColor());
        likesTextLabel_->setContentInset(UIEdgeInsetsMake(kLikesInset, kLikesInset, kLikesInset, kLikesInset));
        contentView()->addSubview(likesTextLabel_);
    }
    return likesTextLabel_;
}

const Ref<UILabel>& PostTableItemCell::postPosterLabel() {
    if (!postPosterLabel_) {
        auto sheet = appSheet();
        postPosterLabel_ = plainLabel(sheet ? sheet->threadViewUsernameFont() : UIFont::boldSystemFontOfSize(14),
                                      sheet ? sheet->threadViewUsernameTextColor() : nullptr);
        if (!LTIsPad()) {
            // The phone leaves the name only 115 points in portrait, so a long one shrinks down to
            // 10 points before it is cut.
            postPosterLabel_->setNumberOfLines(1);
            postPosterLabel_->setAdjustsFontSizeToFitWidth(true);
            postPosterLabel_->setMinimumFontSize(10);
        }
        contentView()->addSubview(postPosterLabel_);
    }
    return postPosterLabel_;
}

const Ref<UILabel>& PostTableItemCell::postDateLabel() {
    if (!postDateLabel_) {
        auto sheet = appSheet();
        const CGFloat size = dateFontSize(fontSizePreference());
        const bool pad = LTIsPad();
        postDateLabel_ = plainLabel(pad ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size),
                                    sheet ? sheet->threadViewDateTextColor() : nullptr);
        // The date stands at the left of the top strip on an iPad, but against the right edge of
        // the header on a phone.
        postDateLabel_->setTextAlignment(pad ? UITextAlignment::Left : UITextAlignment::Right);
        postDateLabel_->setNumberOfLines(1);
        postDateLabel_->setAdjustsFontSizeToFitWidth(true);
        postDateLabel_->setMinimumFontSize(8);
        contentView()->addSubview(postDateLabel_);
    }
    return postDateLabel_;
}

const Ref<UILabel>& PostTableItemCell::postPostUserTitle() {
    if (!postUserTitle_) {
        auto sheet = appSheet();
        postUserTitle_ = plainLabel(UIFont::systemFontOfSize(12), sheet ? sheet->threadViewUserTitleTextColor() : nullptr);
        contentView()->addSubview(postUserTitle_);
    }
    return postUserTitle_;
}

const Ref<UILabel>& PostTableItemCell::postPostUserJoinDate() {
    if (!postUserJoinDate_) {
        auto sheet = appSheet();
        postUserJoinDate_ =
            plainLabel(UIFont::systemFontOfSize(12), sheet ? sheet->threadViewUserJoinDateTextColor() : nullptr);
        postUserJoinDate_->setTextAlignment(UITextAlignment::Right);
        contentView()->addSubview(postUserJoinDate_);
    }
    return postUserJoinDate_;
}

const Ref<UILabel>& PostTableItemCell::postPostUserNumPosts() {
    if (!postUserNumPosts_) {
        auto sheet = appSheet();
        postUserNumPosts_ =
            plainLabel(UIFont::systemFontOfSize(12), sheet ? sheet->threadViewUserPostsTextColor() : nullptr);
        postUserNumPosts_->setTextAlignment(UITextAlignment::Right);
        contentView()->addSubview(postUserNumPosts_);
    }
    return postUserNumPosts_;
}

const Ref<LTThumbView>& PostTableItemCell::postAvatar() {
    if (!postAvatar_) {
        postAvatar_ = make<LTThumbView>();
        postAvatar_->setBackgroundColor(UIColor::clearColor());
        postAvatar_->setContentMode(UIViewContentModeScaleAspectFit);
        postAvatar_->setThumbURL("bundle://noavatar.png");
        contentView()->addSubview(postAvatar_);
    }
    return postAvatar_;
}

const Ref<LTThumbView>& PostTableItemCell::postReply() {
    if (!postReply_) {
        postReply_ = make<LTThumbView>();
        postReply_->setStylesWithSelector("thumbViewNoBorder:");
        postReply_->setBackgroundColor(UIColor::clearColor());
        // The arrow that opens and closes the button bar. Its action is attached in setObject,
        // because private messages show the arrow without one.
        postReply_->setThumbURL("bundle://downmenu.png");
        postReply_->setAccessibilityLabel(LTLocalizedString("Post menu"));
        contentView()->addSubview(postReply_);
    }
    return postReply_;
}

const Ref<UIView>& PostTableItemCell::headerBar() {
    if (!headerBar_) {
        headerBar_ = make<UIView>();
        headerBar_->setTag(kHeaderTag);
        if (auto sheet = appSheet()) headerBar_->setBackgroundColor(sheet->threadViewPostHeaderBackgroundColor());
        contentView()->addSubview(headerBar_);
    }
    return headerBar_;
}

const Ref<UIView>& PostTableItemCell::headerBarTwo() {
    if (!headerBarTwo_) {
        headerBarTwo_ = make<UIView>();
        if (auto sheet = appSheet()) headerBarTwo_->setBackgroundColor(sheet->navigationBarTintColor());
        contentView()->addSubview(headerBarTwo_);
    }
    return headerBarTwo_;
}

const Ref<UIWebView>& PostTableItemCell::articleVideoView() {
    if (!articleVideoView_) {
        articleVideoView_ = make<UIWebView>();
        articleVideoView_->setDelegate(ContentWebViewDelegate::framedPage());
        // The player's frame goes where it likes; the cell stays the template.
        articleVideoView_->setKeepsItsPage(true);
        contentView()->addSubview(articleVideoView_);
    }
    return articleVideoView_;
}

const Ref<LTImageView>& PostTableItemCell::postUserOnline() {
    if (!postUserOnline_) {
        postUserOnline_ = make<LTImageView>();
        contentView()->addSubview(postUserOnline_);
    }
    return postUserOnline_;
}

// --- Filling -------------------------------------------------------------------------------------

void PostTableItemCell::setObject(const Ref<Object>& object) {
    // The same object again only asks for a new layout. A post whose text or addresses were
    // changed in place is therefore not read again; its tick is the exception, as checkTapped
    // updates the header itself.
    if (object == this->object()) {
        setNeedsLayout();
        return;
    }
    LTTableTextItemCell::setObject(object);
    // A reused cell shows only its new item: what the last item set and
    // this one may not is cleared, and the cell's own actions are added
    // once, not once per item.
    if (postReply_) postReply_->removeTarget(this, UIControlEventTouchUpInside);
    if (postAvatar_) postAvatar_->removeTarget(this, UIControlEventTouchUpInside);
    profileURL_.clear();
    // Poster, date and body are missing from this list because they are written for every post
    // further down, while these labels are written only when the item has a value for them.
    for (const Ref<UILabel>& label : {postTitleLabel_, postUserTitle_, postUserJoinDate_, postUserNumPosts_})
        if (label) label->setText("");
    if (likesTextLabel_) likesTextLabel_->setText(nullptr);
    if (postUserOnline_) postUserOnline_->setUrlPath("");
    auto item = post();
    // An object of another class stops here, after the optional parts have been cleared.
    if (!item) return;
    const bool pad = LTIsPad();
    if (auto sheet = appSheet())
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            auto background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }

    // Kept for checkTapped, which reports the tick to the screen under this id.
    postID_ = item->postID();
    // Parts are added to the content view as they are first used, each on top of the earlier ones.
    // The header has to exist before the avatar, labels and arrow, or its background would be
    // drawn over them.
    headerBar();
    showSelected(item->selected());
    if (pad) headerBarTwo();
    postReply();
    if (!item->isPM())
        postReply_->addTarget(UIAction(self<PostTableItemCell>(), &PostTableItemCell::toggleButtonBar),
                              UIControlEventTouchUpInside);

    postBodyLabel()->setText(item->postBody());
    postBodyLabel_->setTag(kBodyTag);
    postPosterLabel()->setText(item->postPoster());
    postDateLabel()->setText(item->postDate());
    if (item->likesText()) likesTextLabel()->setText(item->likesText());
    if (!item->postTitle().empty()) postTitleLabel()->setText(item->postTitle());

    postAvatar()->setThumbURL(item->postAvatarURL().empty() ? "bundle://noavatar.png" : item->postAvatarURL());
    if (!item->postUserID().empty()) {
        // The id is encoded because it is free text from the add-on and becomes one path component
        // of the address. Without an id the address stays empty and the avatar gets no action.
        profileURL_ = "zd://profile/" + urlEncodeUsingEncoding(item->postUserID(), UTF8StringEncoding).value_or("");
        postAvatar_->addTarget(UIAction(self<PostTableItemCell>(), &PostTableItemCell::openProfile),
                               UIControlEventTouchUpInside);
    }
    if (const char* marker = presenceImage(item->userOnline())) postUserOnline()->setUrlPath(marker);
    else postUserOnline();

    if (pad) {
        if (!item->postUserTitle().empty()) postPostUserTitle()->setText(item->postUserTitle());
        if (!item->postUserJoinDate().empty()) {
            // The value goes in by substitution, since the text is a translation and not a format
            // string. A translation without the marker is shown as it stands, without the date.
            std::string text = LTLocalizedString("Join Date: %@");
            if (size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, item->postUserJoinDate());
            postPostUserJoinDate()->setText(text);
        }
        if (!item->postUserNumPosts().empty()) {
            std::string text = LTLocalizedString("Posts: %@");
            if (size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, item->postUserNumPosts());
            postPostUserNumPosts()->setText(text);
        }
    }

    // Settled before the thumbnails are made, because thumbnailFrame() reads the flag to decide
    // whether the grid moves down by the video's height.
    showsVideo_ = false;
    // A cell that has not been laid out yet has a content view of zero width; the screen's width
    // then stands in, so the template is not filled with a negative one.
    const CGFloat contentWidth =
        contentView()->bounds().size.width > 0 ? contentView()->bounds().size.width : LTScreenBounds().size.width;
    if (auto snippet = filledVideo(*item, pad ? 640.0 : contentWidth - 10)) {
        showsVideo_ = true;
        articleVideoView()->loadHTMLString(PostVideoTemplate::page(*snippet), std::nullopt);
    }

    // The content view holds the old thumbnails as well, so clearing the list alone would leave
    // the previous post's pictures visible.
    for (const Ref<LTThumbView>& thumb : thumbnails_) thumb->removeFromSuperview();
    thumbnails_.clear();
    if (const size_t count = thumbnailCount(*item)) {
        for (size_t i = 0; i < count; ++i) {
            auto thumb = make<PostThumbView>(thumbnailFrame(*item, i));
            thumb->setBackgroundColor(UIColor::whiteColor());
            thumb->setStylesWithSelector("thumbViewDropdown:");
            // Both lists are read at the same index, which thumbnailCount() keeps within the
            // shorter one. The view carries the full-size address as its default URL, so the tap
            // notification can pass the view alone.
            thumb->setThumbURL(item->postImageThumbnails()[i]);
            thumb->setDefaultURL(item->postImages()[i]);
            thumb->addTarget(UIAction(self<PostTableItemCell>(), &PostTableItemCell::imageThumbnailClicked),
                             UIControlEventTouchUpInside);
            contentView()->addSubview(thumb);
            thumbnails_.push_back(thumb);
        }
    }
    // Must be the name the screen observes, hence the shared function and the item's seed; screens
    // with different seeds do not receive each other's taps.
    imageThumbnailClickedMessage_ = PostTableItem::thumbnailNotificationName(item->seed());

    setNeedsLayout();
}

// Shows the state without storing it: the item's own flag is set by checkTapped. The tick exists
// only while the bar is open, so on a closed cell just the header changes its colour and tag.
void PostTableItemCell::showSelected(bool selected) {
    auto sheet = appSheet();
    if (sheet)
        headerBar()->setBackgroundColor(selected ? sheet->threadViewPostHeaderSelectedBackgroundColor()
                                                 : sheet->threadViewPostHeaderBackgroundColor());
    headerBar()->setTag(selected ? kSelectedHeaderTag : kHeaderTag);
    if (tick_) tick_->setThumbURL(selected ? "bundle://checkfull.png" : "bundle://checkempty.png");
}

// --- Layout --------------------------------------------------------------------------------------

CGRect PostTableItemCell::thumbnailFrame(const PostTableItem& item, size_t index) const {
    const bool pad = LTIsPad();
    const CGFloat size = pad ? 160 : 80, margin = pad ? 10 : 5;
    // Has to match the column count in tableViewRowHeightForObject.
    const size_t columns = (pad ? 6 : 5) - (isLandscape() ? 0 : 2);
    // A video above the body pushes the body down by its own height; the
    // grid below the body moves with it rather than covering the text.
    const CGFloat videoHeight = showsVideo_ ? (pad ? 400 : 200) : 0;
    // Uses the styled text's own height, at the width it was last given; the row measurement gives
    // it bodyTextWidth(). The 200 and 100 are the fixed heights that measurement starts from.
    const CGFloat top = (item.postBody() ? item.postBody()->height() : 0) + (pad ? 200 : 100) + videoHeight;
    const CGFloat column = static_cast<CGFloat>(index % columns), row = static_cast<CGFloat>(index / columns);
    // On a phone in portrait, index 4 falls in column 1 of row 1. With a body 200 high and no
    // video the grid starts at 300, so the frame is at x = 5 + 85 = 90, y = 300 + 85 = 385, 80
    // points square.
    return CGRectMake(margin + column * (size + 5), top + row * (size + 5), size, size);
}

CGFloat PostTableItemCell::bodyTop() const {
    // Read from the video's frame, so layoutSubviews must place the video before it calls this. On
    // a phone the video spans 70 to 270 and the body starts at 275, exactly 200 below its usual
    // 75; thumbnailFrame() shifts the grid by the same amount.
    if (showsVideo_ && articleVideoView_) return CGRectGetMaxY(articleVideoView_->frame()) + 5;
    return LTIsPad() ? 165 : 75;
}

void PostTableItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    const CGFloat CW = contentView()->bounds().size.width;
    const CGFloat W = readingWidth();
    const bool pad = LTIsPad(), landscape = isLandscape();
    auto place = [](const Ref<UIView>& view, CGRect frame) {
        // Parts are made on first use, so some may not exist for this post; those are passed over.
        if (view) view->setFrame(frame);
    };
    if (pad) {
        const CGRect avatar = CGRectMake(10, 40, 100, 100), menu = CGRectMake(CW - 44, 115, 24, 24);
        // The title stands as far from the menu arrow as from the avatar: a
        // title set from the right (Hebrew, Arabic) starts at the arrow's
        // side, and keeps the gap a Latin one keeps at its start.
        const CGFloat titleLeft = 125, titleGap = titleLeft - CGRectGetMaxX(avatar);
        place(headerBarTwo_, CGRectMake(0, 0, W, 30));
        place(headerBar_, CGRectMake(0, 30, W, 120));
        place(postAvatar_, avatar);
        place(postPosterLabel_, CGRectMake(125, 60, 600, 25));
        place(postDateLabel_, CGRectMake(10, 5, 300, 20));
        place(postUserTitle_, CGRectMake(125, 85, 500, 20));
        // With a content width of 768 the arrow starts at 724 and the gap is 15, so the title is
        // 724 - 15 - 125 = 584 wide and ends at 709.
        place(postTitleLabel_, CGRectMake(titleLeft, 105, CGRectGetMinX(menu) - titleGap - titleLeft, 45));
        place(postUserJoinDate_, CGRectMake(W - 420, 45, 400, 20));
        place(postUserNumPosts_, CGRectMake(W - 420, 65, 400, 20));
        place(postReply_, menu);
        place(postUserOnline_, CGRectMake(90, 120, 35, 35));
        // Centres the 640-point frame: 64 on each side makes 768, and 192 on each side makes 1024.
        if (showsVideo_) place(articleVideoView_, CGRectMake(landscape ? 192 : 64, 160, 640, 400));
    } else {
        place(headerBar_, CGRectMake(0, 0, landscape ? 480 : 320, kPhoneHeaderHeight));
        place(postAvatar_, CGRectMake(5, 5, 55, 55));
        place(postPosterLabel_, CGRectMake(65, 5, landscape ? 185 : 115, 20));
        place(postDateLabel_, landscape ? CGRectMake(270, 5, 200, 20) : CGRectMake(180, 5, 130, 20));
        // Ends where the arrow begins: at a width of 320 the title is 229 wide and reaches 294,
        // which is also CW - 26.
        place(postTitleLabel_, CGRectMake(65, 25, CW - 91, 35));
        place(postReply_, CGRectMake(CW - 26, 40, 16, 16));
        place(postUserOnline_, CGRectMake(48, 48, 20, 20));
        if (showsVideo_) place(articleVideoView_, landscape ? CGRectMake(80, 70, 320, 200) : CGRectMake(0, 70, CW - 10, 200));
    }
    // The web view is kept between items, so it is hidden when the present post has no video to
    // show.
    if (articleVideoView_) articleVideoView_->setHidden(!showsVideo_);
    // From here each step depends on the one before: the body starts under the video, and the
    // likes start at the bottom of the body's fitted frame.
    const CGFloat top = bodyTop();
    if (postBodyLabel_)
        sizeToText(*postBodyLabel_, CGRectMake(pad ? 10 : 5, top, bodyLabelWidth(), 0));
    if (likesTextLabel_) {
        const CGFloat bodyHeight = postBodyLabel_ ? postBodyLabel_->frame().size.height : 0;
        sizeToText(*likesTextLabel_, CGRectMake(5, top + bodyHeight, likesLabelWidth(), 0));
    }
    if (auto item = post())
        for (size_t i = 0; i < thumbnails_.size(); ++i) thumbnails_[i]->setFrame(thumbnailFrame(*item, i));
}

// --- Actions -------------------------------------------------------------------------------------

void PostTableItemCell::openProfile() {
    if (!profileURL_.empty()) LTOpenURL(profileURL_);
}

void PostTableItemCell::imageThumbnailClicked(LTThumbView* thumbnail) {
    if (zdF || !thumbnail) return;
    // The tapped view travels as the notification's object, which lets the observer tell which
    // picture was chosen.
    NotificationCenter::defaultCenter().post(imageThumbnailClickedMessage_, thumbnail->self<LTThumbView>());
}

void PostTableItemCell::checkTapped() {
    auto item = post();
    if (!item) return;
    const bool selected = !item->selected();
    // The item holds the state, so the tick survives when the row scrolls away and another cell
    // shows the post later.
    item->setSelected(selected);
    showSelected(selected);
    UIAction::sendUpResponderChain(this, [&](Object& responder) {
        auto* screen = dynamic_cast<PostRowActions*>(&responder);
        if (screen) screen->queueThreadSelected(postID_, selected);
        // True ends the walk, so the nearest responder that is a PostRowActions is told and those
        // above it are not.
        return screen != nullptr;
    });
    // Closing comes last because toggleButtonBar drops the tick, which showSelected has just
    // updated.
    if (buttonBarUp_) toggleButtonBar();
}

void PostTableItemCell::toggleButtonBar() {
    // Closing forgets the bar and the tick together. A later opening builds both anew from the
    // item, so the buttons reflect the post's state at that time.
    if (buttonBarUp_) {
        buttonBarUp_ = false;
        if (buttonBar_) buttonBar_->removeFromSuperview();
        buttonBar_ = nullptr;
        tick_ = nullptr;
        return;
    }
    auto item = post();
    UITableView* table = tableView();
    // Leaves the flag down when there is no post or no table to hold the bar, so the next tap
    // tries to open it again.
    if (!item || !table) return;
    buttonBarUp_ = true;
    const CGFloat CW = contentView()->bounds().size.width;
    auto bar = make<UIView>();
    bar->layer()->setCornerRadius(0);
    bar->setBackgroundColor(UIColor::colorWithRed(0.2667, 0.2667, 0.2667, 0.8));

    tick_ = make<LTThumbView>(CGRectMake(5, 10, 30, 30));
    tick_->setBackgroundColor(UIColor::clearColor());
    tick_->setAccessibilityLabel(LTLocalizedString("Select post"));
    tick_->setThumbURL(item->selected() ? "bundle://checkfull.png" : "bundle://checkempty.png");
    tick_->addTarget(UIAction(self<PostTableItemCell>(), &PostTableItemCell::checkTapped), UIControlEventTouchUpInside);
    bar->addSubview(tick_);

    Ref<UIImage> background = UIImage::imageNamed("blueButton.png");
    if (background) background = background->stretchableImageWithLeftCapWidth(10, 0);
    // Buttons are placed from the right edge towards the tick at the left. On a width of 320 the
    // positions run 230, 140, 50 and then -40, so three buttons fit in a row.
    CGFloat position = CW - kBarButtonStep, y = 10;
    int rows = 1;
    auto add = [&](const std::string& title, UIAction action) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(position + 5, y, 80, 30));
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
        if (background) button->setBackgroundImage(background, UIControlStateNormal);
        button->setTitle(LTLocalizedString(title), UIControlStateNormal);
        // The handlers on the screen receive only the button, and read from its tag which post is
        // meant.
        button->setTag(static_cast<long>(item->postID()));
        button->addTarget(std::move(action), UIControlEventTouchUpInside);
        bar->addSubview(button);
        position -= kBarButtonStep;
    };
    // Starts again at the right edge and counts the row, since the bar's height is worked out from
    // the count at the end.
    auto newRow = [&](CGFloat rowY) {
        position = CW - kBarButtonStep;
        y = rowY;
        ++rows;
    };

    const Ref<DataManager>& data = DataManager::sharedDataManager();
    // Governs Quote and Edit only; Like, Report and Share have conditions of their own and may
    // appear on a post that takes no replies.
    const bool open = item->canPost() && !item->postDeleted();
    if (open) add("Quote", UIAction::upResponderChain(&PostRowActions::replyClicked));
    if (open && item->canEdit() && !zdF) add("Edit", UIAction::upResponderChain(&PostRowActions::editClicked));
    if (item->canLike()) {
        // The title names what the tap will do, so a post the user already likes offers "Unlike",
        // or "Unthank" where the forum's word is thanks.
        const char* title = data->isVB() ? (item->likes() ? "Unthank" : "Thank") : (item->likes() ? "Unlike" : "Like");
        add(title, UIAction::upResponderChain(&PostRowActions::likeClicked));
    }
    if (data->featureSupported("1.6.1", "1.2.1", "1.0.0", "1.0.0", "1.0.0") && data->loggedIn() && !item->isPM() &&
        data->options()["ZD_HIDE_REPORT"].isNull()) {
        // Below 40 a button would run into the tick, which ends at 35. After Quote, Edit and Like
        // on a 320-point width the position is -40, so Report opens a second row and Share, at
        // 140, joins it there.
        if (position < 40) newRow(60);
        add("Report", UIAction::upResponderChain(&PostRowActions::reportClicked));
    }
    if (!zdF && !item->isPM()) {
        // Relative to the present row, because Report may already have moved the buttons down by
        // one.
        if (position < 40) newRow(y + kBarRowHeight);
        add("Share", UIAction::upResponderChain(&PostRowActions::shareClicked));
    }

    const CGRect frame = CGRectMake(0, LTIsPad() ? kPadHeaderBottom : kPhoneHeaderHeight, CW, rows * kBarRowHeight);
    // The frame is worked out in the cell's coordinates, but the bar belongs to the table so that
    // it can reach past the bottom of a short row.
    CGRect placed = convertRectToView(frame, table);
    // The bar opens where it can be reached: within the list, and scrolled
    // into sight when it would open below the visible rows (under the tab bar).
    const CGFloat reachable = std::max(table->contentSize().height,
                                       table->bounds().size.height - table->contentInset().top - table->contentInset().bottom);
    // In a list 1000 points high, a 50-point bar due at 980 is moved up to 950. The outer bound
    // keeps it from going above the top when the bar is taller than the reachable area.
    placed.origin.y = std::max<CGFloat>(0, std::min(placed.origin.y, reachable - placed.size.height));
    bar->setFrame(placed);
    table->addSubview(bar);
    table->scrollRectToVisible(placed, true);
    auto transition = CATransition::animation();
    transition->setDuration(0.3);
    transition->setType(kCATransitionPush);
    transition->setTimingCurve(UIViewAnimationCurveEaseInOut);
    bar->layer()->addAnimation(transition, "SwitchToView1");
    // Held so that the next toggle or the destructor can take the bar off the table.
    buttonBar_ = bar;
}

// --- Companions ----------------------------------------------------------------------------------

void PostTableTopicCell::setObject(const Ref<Object>& object) {
    // Compared before the base class stores the new object; afterwards the two would be equal and
    // the styling below would never run.
    const bool fresh = object != this->object();
    LTTableTextItemCell::setObject(object);
    if (!fresh) return;
    textLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    textLabel()->setTextColor(UIColor::colorWithRed(0, 0, 0, 1));
    textLabel()->setTextAlignment(UITextAlignment::Center);
}

void PostTableTopicCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    // Read from the sheet at each layout pass, so the row picks up a changed sheet the next time
    // it is laid out.
    setBackgroundColor(LTSheet().tabTintColor());
}

void PostTableButtonCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    setBackgroundColor(LTSheet().tabTintColor());
}

} // namespace zd
