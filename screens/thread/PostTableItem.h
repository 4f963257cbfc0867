// PostTableItem: one post of a thread, or one private message, as a table
// row. It carries what the post cell draws: title, body as styled text,
// poster, date, avatar, attachments and their thumbnails, the likes line,
// the poster's presence, an article's video and the flags that decide the
// actions the cell offers. The screen that builds the rows fills it; the
// item itself does nothing.
#pragma once

#include "lattice/tables/LTTableItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

class LTStyledText;

class PostTableItem : public LTTableTextItem {
public:
    // Poster presence as the add-on reports it.
    enum Presence : std::int32_t { Offline = 0, Online = 1, Hidden = 2 };

    static Ref<PostTableItem> itemWithText(std::string title, Ref<LTStyledText> body, std::string poster,
                                           std::string userID, std::string date, bool canEdit, std::string avatarURL,
                                           std::vector<std::string> postImages,
                                           std::vector<std::string> postImageThumbnails, std::int64_t postID);

    std::int64_t postID() const { return postID_; }
    void setPostID(std::int64_t id) { postID_ = id; }
    bool canPost() const { return canPost_; }
    void setCanPost(bool can) { canPost_ = can; }
    bool postDeleted() const { return postDeleted_; }
    void setPostDeleted(bool deleted) { postDeleted_ = deleted; }
    const std::string& postTitle() const { return postTitle_; }
    void setPostTitle(std::string title) { postTitle_ = std::move(title); }
    const Ref<LTStyledText>& postBody() const { return postBody_; }
    void setPostBody(Ref<LTStyledText> body) { postBody_ = std::move(body); }
    const std::string& postPoster() const { return postPoster_; }
    void setPostPoster(std::string poster) { postPoster_ = std::move(poster); }
    // The poster's id as text; empty when the add-on sent none.
    const std::string& postUserID() const { return postUserID_; }
    void setPostUserID(std::string id) { postUserID_ = std::move(id); }
    bool canEdit() const { return canEdit_; }
    void setCanEdit(bool can) { canEdit_ = can; }
    const std::string& postDate() const { return postDate_; }
    void setPostDate(std::string date) { postDate_ = std::move(date); }
    const std::string& postAvatarURL() const { return postAvatarURL_; }
    void setPostAvatarURL(std::string url) { postAvatarURL_ = std::move(url); }
    // Full-size attachment addresses, and their thumbnails in the same
    // order. The add-on may send fewer thumbnails than images: the cell
    // shows only the images that have one.
    const std::vector<std::string>& postImages() const { return postImages_; }
    void setPostImages(std::vector<std::string> images) { postImages_ = std::move(images); }
    const std::vector<std::string>& postImageThumbnails() const { return postImageThumbnails_; }
    void setPostImageThumbnails(std::vector<std::string> thumbs) { postImageThumbnails_ = std::move(thumbs); }
    const std::string& postUserTitle() const { return postUserTitle_; }
    void setPostUserTitle(std::string title) { postUserTitle_ = std::move(title); }
    const std::string& postUserJoinDate() const { return postUserJoinDate_; }
    void setPostUserJoinDate(std::string date) { postUserJoinDate_ = std::move(date); }
    const std::string& postUserNumPosts() const { return postUserNumPosts_; }
    void setPostUserNumPosts(std::string count) { postUserNumPosts_ = std::move(count); }
    // The add-on's embed template for a news article's video.
    const std::string& articleVideo() const { return articleVideo_; }
    void setArticleVideo(std::string video) { articleVideo_ = std::move(video); }
    const Ref<LTStyledText>& likesText() const { return likesText_; }
    void setLikesText(Ref<LTStyledText> text) { likesText_ = std::move(text); }
    // The screen's seed: names the thumbnail-tap notification.
    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t seed) { seed_ = seed; }
    // Ticked for a moderation action.
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    // A private or conversation message: no button bar, no Report or Share.
    bool isPM() const { return isPM_; }
    void setIsPM(bool pm) { isPM_ = pm; }
    bool canLike() const { return canLike_; }
    void setCanLike(bool can) { canLike_ = can; }
    // The user already likes (or thanks) the post.
    bool likes() const { return likes_; }
    void setLikes(bool likes) { likes_ = likes; }
    std::int32_t userOnline() const { return userOnline_; }
    void setUserOnline(std::int32_t presence) { userOnline_ = presence; }

    // The thumbnail-tap notification of a screen's rows.
    static std::string thumbnailNotificationName(std::uint32_t seed);

private:
    std::int64_t postID_ = 0;
    bool canPost_ = false, postDeleted_ = false, canEdit_ = false, selected_ = false, isPM_ = false,
         canLike_ = false, likes_ = false;
    std::string postTitle_, postPoster_, postUserID_, postDate_, postAvatarURL_, postUserTitle_, postUserJoinDate_,
        postUserNumPosts_, articleVideo_;
    Ref<LTStyledText> postBody_, likesText_;
    std::vector<std::string> postImages_, postImageThumbnails_;
    std::uint32_t seed_ = 0;
    std::int32_t userOnline_ = Offline;
};

} // namespace zd
