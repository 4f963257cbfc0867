// The thread screen's rows: after every load reply the whole table is built
// again from the screen's state, in this order: the poll, "Jump to" and
// topic rows of a forum thread (or the vote header), a conversation's
// participants, one row per post with an ad row after the first and after
// the last when the forum allows them, and the paging row.
#include "screens/thread/ThreadTableViewController.h"

#include "core/codecs/TextCodecs.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/text/LTStyledTextParser.h"
#include "platform/foundation/Locale.h"
#include "platform/net/URLConnection.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/thread/OmbrelThreadTitleDiggItem.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableRows.h"
#include "screens/thread/ThreadNeighbours.h"
#include "screens/thread/ThreadPostMarkup.h"
#include "screens/thread/ThreadTableDataSource.h"

#include <algorithm>
#include <cstdio>

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

std::string escapedForPath(std::string_view text) {
    return urlEncodeUsingEncoding(text, StringEncoding::UTF8).value_or(std::string());
}

std::vector<std::string> strings(const Value& list) {
    std::vector<std::string> result;
    if (!list.isArray()) return result;
    result.reserve(list.size());
    for (const Value& entry : list.array()) result.push_back(entry.stringValue());
    return result;
}

bool has(const Value& dictionary, std::string_view key) {
    return dictionary.isDictionary() && dictionary.dictionary().contains(key);
}

// Whether the add-on is new enough to thumbnail pictures itself.
bool isNewAddon() {
    DataManager& dm = data();
    if (dm.isVB()) return DataManager::versionCompare("1.5.0", dm.forumVersion()) <= 0;
    if (dm.isPHPBB()) return DataManager::versionCompare("1.1.0", dm.forumVersion()) <= 0;
    return dm.isXEN();
}

// The post's pictures: the list the styled text swaps thumbnails from, the
// thumbnails the item shows, and the photo viewer's entries.
struct PostPictures {
    std::vector<LTPostImage> zdImages;
    std::vector<std::string> thumbnails;
};

PostPictures postPictures(const Value& post, Array& photos) {
    PostPictures pictures;
    bool tablet = LTIsPad();
    int side = tablet ? 160 : 80;
    std::string base = data().forumRequestURL().value_or(std::string()) + "/zendrel/image.php?w=" +
                       std::to_string(side) + "&h=" + std::to_string(side) + "&url=";
    std::string caption = post["username"].stringValue();

    if (has(post, "zd_images")) {
        for (const Value& entry : post["zd_images"].array()) {
            std::string img = entry["img"].stringValue();
            std::optional<std::string> tmb;
            if (has(entry, "tmb")) tmb = entry["tmb"].stringValue();
            photos.push_back(Dictionary{{"imageThumbnail", encodeURL(tmb ? *tmb : img)},
                                        {"image", percentEscapeURL(img)},
                                        {"caption", caption}});
            std::string thumbnail =
                tmb ? *tmb : (data().pUseRemoteThumbnailer() ? base + encodeURL(img) : encodeURL(img));
            pictures.zdImages.push_back({img, thumbnail});
        }
        pictures.thumbnails = strings(post["image_thumbs"]);
        return pictures;
    }

    std::vector<std::string> images = strings(post["images"]);
    std::vector<std::string> thumbs = strings(post["image_thumbs"]);
    if (tablet) {
        for (std::string& thumb : thumbs)
            for (size_t at; (at = thumb.find("&w=80&h=80")) != std::string::npos;)
                thumb.replace(at, 10, "&w=160&h=160");
    }
    if (isNewAddon()) {
        for (const std::string& image : images) {
            photos.push_back(Dictionary{{"imageThumbnail", image}, {"image", image}, {"caption", caption}});
            pictures.zdImages.push_back({image, base + image});
        }
    } else if (!thumbs.empty()) {
        // An older add-on may send fewer thumbnails than pictures: the
        // picture itself stands in for a missing one.
        thumbs.resize(std::max(thumbs.size(), images.size()));
        for (size_t i = 0; i < images.size(); ++i) {
            if (thumbs[i].empty()) thumbs[i] = images[i];
            photos.push_back(Dictionary{{"imageThumbnail", thumbs[i]}, {"image", images[i]}, {"caption", caption}});
            pictures.zdImages.push_back({images[i], thumbs[i]});
        }
        thumbs.resize(images.size());
    }
    pictures.thumbnails = std::move(thumbs);
    return pictures;
}

} // namespace

void ThreadTableViewController::updateTableWithData() {
    std::vector<Ref<Object>> rows;
    photoData_ = Array();
    wv1_ = wv2_ = nullptr;
    if (!threadData_.isArray() || threadData_.empty()) {
        threadDataSource_ = make<ThreadTableDataSource>(std::vector<LTSectionedDataSource::Rows>{},
                                                        std::vector<std::string>{});
        setDataSource(threadDataSource_);
        return;
    }
    const Array& posts = threadData_.array();
    const Value& first = posts.front();
    DataManager& dm = data();
    std::string forumURL = dm.forumRequestURL().value_or(std::string());
    const Value& options = dm.options();

    if (threadType_ == ForumThread) {
        if (pollID_ >= 1)
            rows.push_back(PostTableButton::itemWithText<PostTableButton>(
                localizedString("View Poll"), "zd://poll-" + std::to_string(seed_) + "/" + std::to_string(threadID_)));

        std::string forumTitle = first["forum_title"].stringValue();
        if (!forumTitle.empty() && !isForumOnStack(navigationController().get(), first["forum_id"].integerValue())) {
            std::string forum = first["forum_id"].stringValue();
            rows.push_back(PostTableButton::itemWithText<PostTableButton>(
                localizedString("Jump to") + " " + forumTitle,
                "zd://forumTableView/" + escapedForPath(forum) + "?title=" + escapedForPath(forumTitle)));
        }

        std::string address;
        if (dm.isVB()) {
            address = forumURL + (isAnnouncement_ ? "/announcement.php?f=" : "/showthread.php?t=") +
                      std::to_string(threadID_);
        } else if (dm.isPHPBB()) {
            address = forumURL + "/viewtopic.php?t=" + std::to_string(threadID_);
        } else if (dm.isXEN()) {
            address = threadLink_;
        } else if (dm.isMYBB()) {
            address = forumURL + "/showthread.php?tid=" + std::to_string(threadID_);
        } else if (dm.isIPB()) {
            address = forumURL + "/index.php?/topic/" + std::to_string(threadID_) + "-/";
        }
        if (has(options, "ZD_OMBREL_APP") && showDiggs_) {
            auto header = make<OmbrelThreadTitleDiggItem>();
            header->setDiggs(diggs_);
            header->setThreadTitle(threadTitle_);
            header->setThreadID(threadID_);
            header->setHasDigged(hasDigged_);
            rows.push_back(header);
        } else if (!address.empty()) {
            rows.push_back(PostTableTopicItem::itemWithText<PostTableTopicItem>(threadTitle_, address));
        }
    }

    if (threadType_ == Conversation && !recipients_.empty())
        rows.push_back(ZDTableLongTextItem::itemWithCaption(fillPlaceholders(localizedString("Conversation with: %@"), {recipients_})));

    bool adsAllowed = !has(options, "ZD_IGNORE_ADS");
    std::int64_t adBits = dm.showAds();
    auto adRow = [&](bool top) -> Ref<Object> {
        // A banner needs the ad service's view; without it only the forum's
        // own house ads show.
        if (!dm.adPublisherID().empty()) return nullptr;
        CGRect screen = LTScreenBounds();
        auto ad = make<UIWebView>(CGRectMake(0, 0, screen.size.width, 200));
        ad->setTag(top ? 0 : 1);
        ad->setDelegate(self<ThreadTableViewController>());
        std::optional<URL> page = URL::parse(forumURL + "/zendrel/ad.php?p=" + (top ? "tt" : "tb"));
        if (page) ad->loadRequest(URLRequest{*page});
        (top ? wv1_ : wv2_) = ad;
        return ad;
    };

    for (size_t index = 0; index < posts.size(); ++index) {
        rows.push_back(postRow(posts[index]));
        if (index == 0 && adsAllowed && (adBits & 1))
            if (Ref<Object> ad = adRow(true)) rows.push_back(ad);
    }
    if (adsAllowed && posts.size() >= 3 && (adBits & 4))
        if (Ref<Object> ad = adRow(false)) rows.push_back(ad);

    rows.push_back(pagingRow());

    threadDataSource_ =
        make<ThreadTableDataSource>(std::vector<LTSectionedDataSource::Rows>{std::move(rows)}, std::vector<std::string>{""});
    setDataSource(threadDataSource_);
    scrollToRequestedPost();
}

Ref<PostTableItem> ThreadTableViewController::postRow(const Value& post) {
    forumID_ = post["forum_id"];
    const Value& avatar = post["avatarurl"];
    std::string avatarURL = avatar.isString() ? avatar.stringValue() : std::string("bundle://noavatar.png");
    PostPictures pictures = postPictures(post, photoData_);

    bool deleted = post["deleted"].boolValue();
    std::string markup = deleted ? deletedPostMarkup(post)
                                 : postMarkup(post["text"].stringValue(), searchString_, post["sig"].stringValue());
    DataManager& dm = data();
    Ref<LTStyledText> body = LTStyledText::textFromXHTML(markup, true, true, seed_, pictures.zdImages,
                                                         dm.affiliateSubID(), dm.affiliateAPIKey(), dm.forumRequestURL());

    Ref<PostTableItem> item = PostTableItem::itemWithText(
        post["title"].stringValue(), body, post["username"].stringValue(), post["userid"].stringValue(),
        post["post_timestamp"].stringValue(), post["canedit"].boolValue(), avatarURL, strings(post["images"]),
        pictures.thumbnails, post["post_id"].integerValue());
    item->setCanPost(canPost_);
    item->setSeed(seed_);
    item->setPostUserTitle(post["usertitle"].stringValue());
    item->setPostUserNumPosts(post["numposts"].stringValue());
    item->setPostUserJoinDate(post["joindate"].stringValue());
    item->setPostDeleted(deleted);
    item->setArticleVideo(post["video"].stringValue());
    if (threadType_ == Conversation) item->setIsPM(true);
    if (has(post, "canlike")) item->setCanLike(post["canlike"].boolValue());
    if (has(post, "likes")) item->setLikes(post["likes"].boolValue());
    if (has(post, "online")) item->setUserOnline(post["online"].intValue());
    item->setSelected(selectedPosts_.contains(std::to_string(post["post_id"].integerValue())));
    if (has(post, "likestext"))
        item->setLikesText(LTStyledText::textFromXHTML(post["likestext"].stringValue(), true, true, 0, std::nullopt,
                                                       std::nullopt, std::nullopt, std::nullopt));
    return item;
}

Ref<ButtonTableItem> ThreadTableViewController::pagingRow() {
    std::int64_t total = totalPosts_;
    // An article's first page shows the article itself even without comments.
    if (threadType_ == Article && currentPage_ == 1 && total == 0) total = 1;
    std::int64_t pages = perPage_ > 0 ? (total + perPage_ - 1) / perPage_ : 0;

    auto item = make<ButtonTableItem>();
    auto self = this->self<ThreadTableViewController>();
    UIAction previous(self, &ThreadTableViewController::loadPreviousPage);
    UIAction next(self, &ThreadTableViewController::loadNextPage);
    if (currentPage_ >= 2) {
        item->setLeftButtonText(previous, localizedString("Previous Page"));
        if (currentPage_ != pages) item->setRightButtonText(next, localizedString("Next Page"));
    } else {
        if (pages > 1) item->setRightButtonText(next, localizedString("Next Page"));
        if (pages > 1 && currentPage_ != 1) item->setLeftButtonText(previous, localizedString("Previous Page"));
    }

    bool one = totalPosts_ == 1;
    const char* noun = nullptr;
    const char* ending = nullptr;
    switch (threadType_) {
    case ForumThread:
        noun = one ? "__ZD_POST" : "__ZD_POSTS";
        ending = "in this thread.";
        break;
    case Article:
        noun = one ? "__ZD_COMMENT" : "__ZD_COMMENTS";
        ending = "for this article.";
        break;
    case Conversation:
        noun = one ? "__ZD_MESSAGE" : "__ZD_MESSAGES";
        ending = "in this conversation.";
        break;
    }
    item->setCaption(localizedString("You are on page") + " " + std::to_string(currentPage_) + " " +
                     localizedString("of") + " " + std::to_string(pages) + ".\n" + localizedString("There") + " " +
                     localizedString(one ? "__ZD_IS" : "__ZD_ARE") + " " + std::to_string(totalPosts_) + " " +
                     localizedString(noun) + " " + localizedString(ending));
    return item;
}

void ThreadTableViewController::scrollToRequestedPost() {
    if (scrollToPost_ <= 0 || !threadDataSource_ || threadDataSource_->items().empty()) return;
    const auto& rows = threadDataSource_->items().front();
    size_t postIndex = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        auto post = cast<PostTableItem>(rows[row]);
        if (!post) continue;
        if (post->postID() == scrollToPost_) {
            if (postIndex == 0) return; // the page's first post: already in view
            tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(row), 0),
                                                UITableViewScrollPositionTop, true);
            scrollToPost_ = 0;
            return;
        }
        ++postIndex;
    }
}

std::string ThreadTableViewController::pickedImageOf(const Notification& notification) {
    if (notification.userInfo.isString()) return std::string(notification.userInfo.string());
    return {};
}

} // namespace zd
