// The thread screen's rows: after every load reply the whole table is built
// again from the screen's state, in this order: the poll, "Jump to" and
// topic rows of a forum thread (or the vote header), a conversation's
// participants, one row per post with an ad row after the first and after
// the last when the forum allows them, and the paging row.
#include "screens/thread/ThreadTableViewController.h"

#include "ads/AKBannerView.h"
#include "ads/AdTableItemCell.h"
#include "core/addon/AddonReply.h"
#include "core/codecs/TextCodecs.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/text/LTStyledTextParser.h"
#include "platform/foundation/Locale.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/HouseAd.h"
#include "screens/common/PageArithmetic.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/thread/OmbrelThreadTitleDiggItem.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostThumbView.h"
#include "screens/thread/PostTableButton.h"
#include "screens/thread/PostTableTopicItem.h"
#include "screens/thread/ThreadNeighbours.h"
#include "screens/thread/ThreadPostMarkup.h"
#include "screens/thread/ThreadPostPictures.h"
#include "screens/thread/ThreadTableDataSource.h"

#include <algorithm>
#include <cstdio>

namespace zd {
namespace {

// Turns the loaded page in threadData_ into a single flat section of rows and installs it as the
// table's data source. updateTableWithData drives this: it calls postRow for each post, closes
// with pagingRow, and scrolls only once the new source is in place, because scrollToRequestedPost
// searches that source's rows. Alongside the rows it refreshes photoData_ and forumID_. Nothing is
// patched in place, so what must outlive a rebuild, such as the selection, a pending scroll target
// or a house ad, is kept in the screen's own fields.
DataManager& data() { return *DataManager::sharedDataManager(); }

// Text that cannot be encoded becomes an empty string, so an address is still built, with that
// part blank.
std::string escapedForPath(std::string_view text) {
    return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(std::string());
}

// Presence alone counts, not the value: an option stored as false still reads as set. A value that
// is not a dictionary has no keys, so callers need not check its kind first.
bool hasKey(const Value& dictionary, std::string_view key) {
    return dictionary.isDictionary() && dictionary.dictionary().contains(key);
}

} // namespace

void ThreadTableViewController::updateTableWithData() {
    std::vector<Ref<Object>> rows;
    // Emptied before any return, since postRow hands this same array to postPictures for each post
    // of the page.
    photoData_ = Array();
    // Without posts the table gets a source with no sections, so not even the paging row shows.
    // The return also protects posts.front() below, which needs at least one element.
    if (!threadData_.isArray() || threadData_.array().empty()) {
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
        // The row is left out when the forum is already on the navigation stack or the reply gives
        // it no title.
        if (!forumTitle.empty() && !isForumOnStack(navigationController().get(), first["forum_id"].integerValue())) {
            std::string forum = first["forum_id"].stringValue();
            rows.push_back(PostTableButton::itemWithText<PostTableButton>(
                localizedString("Jump to") + " " + forumTitle,
                "zd://forumTableView/" + escapedForPath(forum) + "?title=" + escapedForPath(forumTitle)));
        }

        // Stays empty when no engine matches, and then no topic row is added. For example, thread
        // 42 on a vB forum gives the forum's address followed by "/showthread.php?t=42", or
        // "/announcement.php?f=42" when isAnnouncement_ is set.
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
        // The vote header takes the place of the topic row, so a thread has one or the other. It
        // does not depend on the address.
        if (hasKey(options, "ZD_OMBREL_APP") && showDiggs_) {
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

    bool adsAllowed = !hasKey(options, "ZD_IGNORE_ADS");
    // A set of bits: 1 allows the ad after the first post and 4 the one after the last. With 5
    // both may show, but the lower one also needs three posts on the page, so a page of two has
    // only the upper.
    std::int64_t adBits = dm.showAds();
    auto adRow = [&](bool top) -> Ref<Object> {
        // A forum with an ad publisher shows the ad service's banners (when
        // an ad server is configured), else its own house ads.
        if (!dm.adPublisherID().empty())
            return AdTableItemCell::bannerForList(dm.adPublisherID(), self<ThreadTableViewController>());
        // Each place's ad is made once for the screen's life and shown again
        // on every page, not fetched again with each.
        Ref<UIWebView>& ad = top ? topAdView_ : bottomAdView_;
        // The reference points at the field itself, so a view made here is found again on the next
        // rebuild. If none could be made the field stays null and the next rebuild tries again;
        // both callers skip a null row.
        if (!ad) ad = HouseAd::makeView(top ? "tt" : "tb", top ? 0 : 1, self<ThreadTableViewController>());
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

    // One section with an empty title. The rows are moved into it, so from here on they can only
    // be read through the data source, which is what scrollToRequestedPost does.
    threadDataSource_ =
        make<ThreadTableDataSource>(std::vector<LTSectionedDataSource::Rows>{std::move(rows)}, std::vector<std::string>{""});
    setDataSource(threadDataSource_);
    scrollToRequestedPost();
}

Ref<PostTableItem> ThreadTableViewController::postRow(const Value& post) {
    // Overwritten by each post, so after a rebuild it holds the forum of the page's last post.
    forumID_ = post["forum_id"];
    const Value& avatar = post["avatarurl"];
    std::string avatarURL = avatar.isString() ? avatar.stringValue() : std::string("bundle://noavatar.png");
    // Has to come before the body is parsed: the parser takes the zdImages found here, and the row
    // takes the thumbnails.
    PostPictures pictures = postPictures(post, photoData_);

    // A deleted post shows only what deletedPostMarkup makes of it; its signature and the search
    // string are not passed on.
    bool deleted = post["deleted"].boolValue();
    std::string markup = deleted ? deletedPostMarkup(post)
                                 : postMarkup(post["text"].stringValue(), searchString_, post["sig"].stringValue());
    DataManager& dm = data();
    Ref<LTStyledText> body = LTStyledText::textFromXHTML(markup, true, true, seed_, pictures.zdImages,
                                                         dm.affiliateSubID(), dm.affiliateAPIKey(), dm.forumRequestURL());

    Ref<PostTableItem> item = PostTableItem::itemWithText(
        post["title"].stringValue(), body, post["username"].stringValue(), post["userid"].stringValue(),
        reply::dateText(post["post_timestamp"]), post["canedit"].boolValue(), avatarURL, stringList(post["images"]),
        pictures.thumbnails, post["post_id"].integerValue());
    item->setCanPost(canPost_);
    item->setSeed(seed_);
    item->setPostUserTitle(post["usertitle"].stringValue());
    item->setPostUserNumPosts(reply::countOrText(post["numposts"]));
    item->setPostUserJoinDate(reply::dateText(post["joindate"]));
    item->setPostDeleted(deleted);
    item->setArticleVideo(post["video"].stringValue());
    if (threadType_ == Conversation) item->setIsPM(true);
    // These keys are optional in a reply. When one is absent its setter is not called and the item
    // keeps its own default, which is not the same as setting false or 0.
    if (hasKey(post, "canlike")) item->setCanLike(post["canlike"].boolValue());
    if (hasKey(post, "likes")) item->setLikes(post["likes"].boolValue());
    if (hasKey(post, "online")) item->setUserOnline(post["online"].intValue());
    // The selection is keyed by the post ID as decimal text, the same form selectedPostIDs joins
    // for a command. Looking it up here restores the mark on a row that has just been made anew.
    item->setSelected(selectedPosts_.contains(std::to_string(post["post_id"].integerValue())));
    if (hasKey(post, "likestext"))
        item->setLikesText(LTStyledText::textFromXHTML(post["likestext"].stringValue(), true, true, 0, std::nullopt,
                                                       std::nullopt, std::nullopt, std::nullopt));
    return item;
}

Ref<ButtonTableItem> ThreadTableViewController::pagingRow() {
    // Only the page count uses this adjusted total. The caption below reads totalPosts_ itself, so
    // an article without comments is still counted as having 0.
    std::int64_t total = totalPosts_;
    // An article's first page shows the article itself even without comments.
    if (threadType_ == Article && currentPage_ == 1 && total == 0) total = 1;
    const std::int64_t pages = paging::pageCount(total, perPage_);

    auto item = make<ButtonTableItem>();
    auto self = this->self<ThreadTableViewController>();
    UIAction previous(self, &ThreadTableViewController::loadPreviousPage);
    UIAction next(self, &ThreadTableViewController::loadNextPage);
    // With three pages, page 1 offers only the next page, page 2 offers both directions and page 3
    // only the previous one.
    if (currentPage_ >= 2) {
        item->setLeftButtonText(previous, localizedString("Previous Page"));
        if (currentPage_ != pages) item->setRightButtonText(next, localizedString("Next Page"));
    } else {
        if (pages > 1) item->setRightButtonText(next, localizedString("Next Page"));
        if (pages > 1 && currentPage_ != 1) item->setLeftButtonText(previous, localizedString("Previous Page"));
    }

    bool one = totalPosts_ == 1;
    // Both start as null and go straight to localizedString below, so a new thread type needs its
    // own case in this switch.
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
    // The sentence is joined from separately translated pieces in a fixed order. On page 2 of 3
    // with 45 posts, the figures go in as 2, 3 and 45.
    item->setCaption(localizedString("You are on page") + " " + reply::countText(currentPage_) + " " +
                     localizedString("of") + " " + reply::countText(pages) + ".\n" + localizedString("There") + " " +
                     localizedString(one ? "__ZD_IS" : "__ZD_ARE") + " " + reply::countText(totalPosts_) + " " +
                     localizedString(noun) + " " + localizedString(ending));
    return item;
}

void ThreadTableViewController::scrollToRequestedPost() {
    if (scrollToPost_ <= 0 || !threadDataSource_ || threadDataSource_->items().empty()) return;
    const auto& rows = threadDataSource_->items().front();
    // Counts post rows only, while row counts all of them. With a poll row, a topic row, post A,
    // an ad and post B, B has postIndex 1 but is scrolled to as row 4.
    size_t postIndex = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        auto post = cast<PostTableItem>(rows[row]);
        if (!post) continue;
        if (post->postID() == scrollToPost_) {
            if (postIndex == 0) return; // the page's first post: already in view
            tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(row), 0),
                                                UITableViewScrollPositionTop, true);
            // Cleared so that the next rebuild does not jump back here. A post that is not on this
            // page leaves the request standing for a later one.
            scrollToPost_ = 0;
            return;
        }
        ++postIndex;
    }
}

// A thumbnail view as the sender wins over an address in userInfo; with neither the result is
// empty.
std::string ThreadTableViewController::pickedImageOf(const Notification& notification) {
    if (auto thumb = cast<PostThumbView>(notification.object)) return thumb->defaultURL();
    if (notification.userInfo.isString()) return std::string(notification.userInfo.string());
    return {};
}

} // namespace zd
