// PostTableItemCell: draws one post (a PostTableItem) in the thread view
// and the message screens: a coloured header with avatar, presence marker,
// name, date, title and menu button; the body as styled text; the likes
// line; a grid of attachment thumbnails; an article's video. A tap on the
// header or the menu button opens a bar of the post's actions over the
// table; its buttons reach the screen through the responder chain
// (PostRowActions). The class also measures a post's row.
//
// Cells are never reused: each row that comes into view gets a fresh one,
// filled once. Two small companions sit beside it: PostTableTopicCell (the
// thread's title row) and PostTableButtonCell (the page buttons row).
#pragma once

#include "lattice/tables/LTTableItemCells.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

class LTImageView;
class LTStyledTextLabel;
class LTThumbView;
class PostTableItem;
class UILabel;
class UIWebView;

class PostTableItemCell : public LTTableTextItemCell {
public:
    // Tags the thread table delegate reads.
    static constexpr long kHeaderTag = 6121;
    static constexpr long kSelectedHeaderTag = 6122;
    static constexpr long kBodyTag = 6123;

    // The reuse identifier is ignored: these cells are never reused.
    explicit PostTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                               const std::string& reuseIdentifier = {});
    ~PostTableItemCell() override;

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    // Reading sizes by the font-size preference.
    static CGFloat bodyFontSize(int fontSize);
    static CGFloat dateFontSize(int fontSize);
    // How many thumbnails a post shows: one per image that has a thumbnail,
    // and none with attachments turned off.
    static size_t thumbnailCount(const PostTableItem& item);

    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Opens the bar of actions, or closes it when open.
    void toggleButtonBar();
    bool buttonBarUp() const { return buttonBarUp_; }
    void setButtonBarUp(bool up) { buttonBarUp_ = up; }
    // The open bar, a subview of the table; null while closed.
    const Ref<UIView>& buttonBar() const { return buttonBar_; }
    // The tick in the open bar.
    void checkTapped();
    // Tells the screen that built the rows (by its seed) of a thumbnail tap.
    void imageThumbnailClicked(LTThumbView* thumbnail);

    std::int64_t postID() const { return postID_; }
    const std::string& profileURL() const { return profileURL_; }
    const std::string& thumbnailClickedMessage() const { return imageThumbnailClickedMessage_; }
    const std::vector<Ref<LTThumbView>>& thumbnails() const { return thumbnails_; }

    // Made on first use, each added to the content view.
    const Ref<UILabel>& postTitleLabel();
    const Ref<LTStyledTextLabel>& postBodyLabel();
    const Ref<LTStyledTextLabel>& likesTextLabel();
    const Ref<UILabel>& postPosterLabel();
    const Ref<UILabel>& postDateLabel();
    const Ref<UILabel>& postPostUserTitle();
    const Ref<UILabel>& postPostUserJoinDate();
    const Ref<UILabel>& postPostUserNumPosts();
    const Ref<LTThumbView>& postAvatar();
    const Ref<LTThumbView>& postReply();
    const Ref<UIView>& headerBar();
    const Ref<UIView>& headerBarTwo();
    const Ref<UIWebView>& articleVideoView();
    const Ref<LTImageView>& postUserOnline();

private:
    Ref<PostTableItem> post() const;
    void openProfile();
    // The tick and the header by the item's ticked state.
    void showSelected(bool selected);
    CGFloat bodyTop() const;
    // The picture grid's frame for thumbnail `index`, below the body at the
    // height it has now (a picture that arrived in it may have changed it).
    CGRect thumbnailFrame(const PostTableItem& item, size_t index) const;

    std::int64_t postID_ = 0;
    Ref<UILabel> postTitleLabel_, postPosterLabel_, postDateLabel_, postUserTitle_, postUserJoinDate_,
        postUserNumPosts_;
    Ref<LTStyledTextLabel> postBodyLabel_, likesTextLabel_;
    Ref<LTThumbView> postAvatar_, postReply_;
    Ref<UIView> headerBar_, headerBarTwo_;
    Ref<UIWebView> articleVideoView_;
    Ref<LTImageView> postUserOnline_;
    std::vector<Ref<LTThumbView>> thumbnails_;
    std::string profileURL_;
    std::string imageThumbnailClickedMessage_;
    bool buttonBarUp_ = false;
    bool showsVideo_ = false;
    Ref<UIView> buttonBar_;
    Ref<LTThumbView> tick_;
};

// The thread's title row: bold, black, centred, on the tab tint.
class PostTableTopicCell : public LTTableTextItemCell {
public:
    using LTTableTextItemCell::LTTableTextItemCell;
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
};

// The row of page buttons at the end of a thread page, on the tab tint.
class PostTableButtonCell : public LTTableTextItemCell {
public:
    using LTTableTextItemCell::LTTableTextItemCell;
    void layoutSubviews() override;
};

} // namespace zd
