// The records replies are made of, built the same way by every command:
// thread rows of the lists, posts of the thread and message views, dates
// as forums print them, and the addresses of the server's own pictures.
#pragma once

#include "tools/demo-forum/detail/Addon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zd::demo {

// "Today, 14:05", "Yesterday, 09:12" or "12 Mar 2024, 14:05", in local time.
std::string dateText(std::time_t when, std::time_t now);
// "12 Mar 2024".
std::string dayText(std::time_t when);

std::string avatarURL(const Context& ctx, std::int64_t userID);
// The add-on's thumbnail of an image address, at 80 x 80.
std::string thumbnailURL(const Context& ctx, const std::string& imageURL);
std::string threadLink(const Context& ctx, std::int64_t threadID);
std::string postLink(const Context& ctx, std::int64_t postID, std::int64_t threadID);

// Percent-escapes everything but unreserved characters.
std::string urlEncode(std::string_view text);

struct ListOptions {
    bool withPreview = true;
    int previewType = 2; // 1: first post, otherwise the last
    bool withForumTitle = false;
};

// A thread row ("thread_id", "thread_title", "post_username", ...).
Value threadRecord(Context& ctx, std::int64_t threadID, const ListOptions& options);

// The id of the newest post the member has read in the thread, 0 for none.
std::int64_t lastReadPost(Context& ctx, std::int64_t threadID);
void markRead(Context& ctx, std::int64_t threadID, std::int64_t postID);

// The post fields shared by thread posts, messages and conversation
// messages: text, quotable, images and the author's details.
struct PostSource {
    std::int64_t id = 0;
    std::int64_t userID = 0;
    std::time_t created = 0;
    std::string title;
    std::string body; // bracket code, before "{origin}" expansion
};
Value postRecord(Context& ctx, const PostSource& post, bool withSignature);

// Unread private messages and subscribed threads with unread posts.
int unreadMessages(Context& ctx);
int unreadSubscriptions(Context& ctx);

// Page arithmetic: the number of pages (at least 1) and the page clamped
// into range.
int pageCount(std::int64_t total, int perPage);
int clampPage(std::int64_t page, std::int64_t total, int perPage);
// Where a page begins in a list: a page too large for any list begins past
// the end of it rather than overflowing back to the front.
std::int64_t pageStart(std::int64_t page, int perPage);
// The "perpage" field, limited to a sane range.
int perPageField(const Context& ctx, int fallback);

} // namespace zd::demo
