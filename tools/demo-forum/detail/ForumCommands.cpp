// The reading road: forum lists, threads, announcements, single posts and
// polls.

#include "platform/foundation/Log.h"
#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Records.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace zd::demo {

namespace {

// Page numbers the client sends to mean "the first unread post" and "the
// last page"; the reply names the page it chose.
constexpr std::int64_t FirstUnreadPage = 7571719;
// choosePage() compares both numbers for equality before it clamps, so they are not treated as
// ordinary page numbers.
constexpr std::int64_t LastPage = 9999999;
// Every moderation right: delete posts, stick, unstick, delete thread,
// open, close, move.
constexpr int ModeratorRights = 0x7f;

// Ignores case. A missing field is false, and so is any other text, such as "on" or "2".
bool flag(const Context& ctx, std::string_view name) {
    std::string value = ctx.field(name);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value == "1" || value == "yes" || value == "true";
}

ListOptions listOptions(const Context& ctx) {
    // A client that sends neither field gets previews of type 2.
    return {ctx.number("preview", 1) != 0, static_cast<int>(ctx.number("previewtype", 2)), false};
}

// Whether the member has anything unread in the forum or below it.
bool forumHasNews(Context& ctx, std::int64_t forumID) {
    // Walks from the forum down through its subforums and stops at the first thread whose newest
    // post id is above the member's read mark: newest 40 with mark 38 is news. A thread never
    // opened has mark 0, so any post in it counts. ctx.member must be set, as it is used without a
    // check.
    return ctx.db.scalar(
               "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT f.id FROM forums f JOIN tree ON f.parent_id = tree.id) "
               "SELECT 1 FROM threads t JOIN tree ON t.forum_id = tree.id WHERE "
               "(SELECT MAX(id) FROM posts WHERE thread_id = t.id) > "
               "COALESCE((SELECT last_post_id FROM thread_reads WHERE user_id = ?2 AND thread_id = t.id), 0) LIMIT 1",
               0, forumID, ctx.member->id) == 1;
}

// The row must start with id, name, description and link, in this order; indexForums() appends a
// further column that is not read here.
Value forumRecord(Context& ctx, Statement& row, const std::string& sectionTitle) {
    Dictionary record;
    std::int64_t id = row.integer(0);
    record.set("id", id);
    record.set("name", row.text(1));
    record.set("description", row.text(2));
    // A forum that is only a link gets no "new" flag, and neither does any forum shown to a guest.
    if (auto link = row.optionalText(3)) record.set("link", *link);
    else if (ctx.member) record.set("new", forumHasNews(ctx, id));
    if (!sectionTitle.empty()) record.set("section_title", sectionTitle);
    if (auto icon = forumIcon(ctx, id)) record.set("icon", *icon);
    return record;
}

// Lists one level only. Deeper forums show up here just through the "new" flag of the forum above
// them.
Array childForums(Context& ctx, std::int64_t parentID, const std::string& sectionTitle) {
    Array forums;
    auto children = ctx.db.prepare("SELECT id, name, description, link FROM forums WHERE parent_id = ?1 ORDER BY position");
    children.bindAll(parentID);
    while (children.step()) forums.push_back(forumRecord(ctx, children, sectionTitle));
    return forums;
}

// Categories do not appear as entries. Each is replaced by its child forums, which carry its name
// as their section title, while plain top-level forums are listed without one.
Array indexForums(Context& ctx) {
    Array forums;
    auto top = ctx.db.prepare("SELECT id, name, description, link, is_category FROM forums WHERE parent_id IS NULL "
                              "ORDER BY position");
    while (top.step()) {
        if (top.integer(4)) {
            for (Value& forum : childForums(ctx, top.integer(0), top.text(1))) forums.push_back(std::move(forum));
        } else {
            forums.push_back(forumRecord(ctx, top, ""));
        }
    }
    return forums;
}

Array announcementRecords(Context& ctx, std::int64_t forumID) {
    Array records;
    // The join drops an announcement whose author is no longer in the users table.
    auto rows = ctx.db.prepare("SELECT a.title, a.body, u.name, a.created, a.user_id FROM announcements a "
                               "JOIN users u ON u.id = a.user_id WHERE a.forum_id = ?1 ORDER BY a.created DESC");
    rows.bindAll(forumID);
    while (rows.step()) {
        Dictionary record;
        // The client opens an announcement by its forum's id.
        record.set("thread_id", forumID);
        record.set("thread_title", rows.text(0));
        record.set("thread_preview", previewText(rows.text(1), 120));
        record.set("post_username", rows.text(2));
        record.set("post_lastposttime", dateText(rows.integer(3), ctx.now));
        record.set("new_posts", 0);
        record.set("avatarurl", avatarURL(ctx, rows.integer(4)));
        record.set("announcement", 1);
        records.push_back(std::move(record));
    }
    return records;
}

Reply getForum(Context& ctx) {
    // index = 1 wins even when a forumid is sent as well.
    bool index = ctx.field("index") == "1" || !ctx.has("forumid");
    Dictionary data;
    if (index) {
        data.set("forums", indexForums(ctx));
        data.set("threads", Array());
        data.set("total_threads", 0);
        data.set("canpost", false);
        return Reply::ok(std::move(data));
    }

    std::int64_t forumID = ctx.number("forumid");
    // Comes before anything of the forum is read, so a refused client learns neither counts nor
    // titles.
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
    bool category = ctx.db.scalar("SELECT is_category FROM forums WHERE id = ?1", 0, forumID) == 1;
    int perPage = perPageField(ctx, 10);
    // Counts normal threads only, because the paged query below leaves out the sticky ones.
    // Counting both would promise pages that do not exist.
    std::int64_t total =
        ctx.db.scalar("SELECT COUNT(*) FROM threads WHERE forum_id = ?1 AND sticky = 0", 0, forumID);
    std::int64_t start = pageStart(ctx.number("page", 1), perPage);
    ListOptions options = listOptions(ctx);

    Array threads, stickies;
    // Threads with the latest post come first. The thread id settles equal times, so a thread does
    // not appear on two pages or on none because of a tie.
    auto normal = ctx.db.prepare(
        "SELECT t.id FROM threads t WHERE t.forum_id = ?1 AND t.sticky = 0 "
        "ORDER BY (SELECT MAX(created) FROM posts WHERE thread_id = t.id) DESC, t.id DESC LIMIT ?2 OFFSET ?3");
    normal.bindAll(forumID, perPage, start);
    while (normal.step()) threads.push_back(threadRecord(ctx, normal.integer(0), options));
    if (isGuideForum(ctx, forumID))
        for (Value& thread : threads) thread.set("wd_guide_thread", 1);
    // Sticky threads are sent in full with every page, whatever page was asked for.
    auto sticky = ctx.db.prepare("SELECT id FROM threads WHERE forum_id = ?1 AND sticky = 1 ORDER BY id");
    sticky.bindAll(forumID);
    while (sticky.step()) stickies.push_back(threadRecord(ctx, sticky.integer(0), options));

    // Nobody can post in a category itself, and guests can post nowhere.
    bool canPost = ctx.member && !category;
    data.set("forums", childForums(ctx, forumID, ""));
    data.set("threads", std::move(threads));
    data.set("threads_sticky", std::move(stickies));
    data.set("announcements", announcementRecords(ctx, forumID));
    data.set("total_threads", total);
    data.set("canpost", canPost);
    data.set("canattach", canPost);
    data.set("prefixrequired", forumRequiresPrefix(ctx, forumID));
    data.set("prefixes", forumPrefixes(ctx, forumID));
    return Reply::ok(std::move(data));
}

struct ThreadRow {
    std::int64_t forumID = 0;
    std::string title, forumTitle;
    bool closed = false;
};

// Also supplies the forum id that the callers need for their access check, so it has to run before
// that check.
std::optional<ThreadRow> findThread(Context& ctx, std::int64_t threadID) {
    auto row = ctx.db.prepare("SELECT t.forum_id, t.title, f.name, t.closed FROM threads t "
                              "JOIN forums f ON f.id = t.forum_id WHERE t.id = ?1");
    row.bindAll(threadID);
    if (!row.step()) return std::nullopt;
    return ThreadRow{row.integer(0), row.text(1), row.text(2), row.integer(3) != 0};
}

// Which page to show: the one asked for, the one holding a post, the first
// unread one or the last. Sets gotoPost when the reply should scroll.
int choosePage(Context& ctx, std::int64_t threadID, std::int64_t total, int perPage, std::int64_t& gotoPost) {
    // The position counts the thread's posts up to and including this one, and the division rounds
    // up. With 15 per page, position 15 gives 29 / 15 = 1 and position 16 gives 30 / 15 = 2.
    auto pageOf = [&](std::int64_t postID) {
        std::int64_t position =
            ctx.db.scalar("SELECT COUNT(*) FROM posts WHERE thread_id = ?1 AND id <= ?2", 0, threadID, postID);
        return clampPage((position + perPage - 1) / perPage, total, perPage);
    };
    // A post id takes precedence over the page number, but only if the post belongs to this
    // thread. Otherwise the page field decides.
    if (ctx.has("postid")) {
        std::int64_t postID = ctx.number("postid");
        if (ctx.db.scalar("SELECT COUNT(*) FROM posts WHERE id = ?1 AND thread_id = ?2", 0, postID, threadID)) {
            gotoPost = postID;
            return pageOf(postID);
        }
    }
    std::int64_t page = ctx.number("page", 1);
    if (page == LastPage) return pageCount(total, perPage);
    if (page == FirstUnreadPage) {
        // Guests have no read marks, so they start at the first page and are not scrolled.
        if (!ctx.member) return 1;
        // With posts 10, 20 and 30 and a read mark of 20, this finds 30.
        std::int64_t firstUnread = ctx.db.scalar("SELECT MIN(id) FROM posts WHERE thread_id = ?1 AND id > ?2", 0,
                                                 threadID, lastReadPost(ctx, threadID));
        // 0 means nothing is unread: the last page is shown and the reply does not scroll.
        if (firstUnread == 0) return pageCount(total, perPage);
        gotoPost = firstUnread;
        return pageOf(firstUnread);
    }
    return clampPage(page, total, perPage);
}

Reply getThread(Context& ctx) {
    std::int64_t threadID = ctx.number("threadid");
    auto thread = findThread(ctx, threadID);
    if (!thread) return Reply::failure("Invalid thread specified. If you followed a valid link, please notify the administrator.");
    // The right to read comes from the forum that holds the thread, not from any forum id the
    // client sends.
    if (auto refusal = checkForumAccess(ctx, thread->forumID)) return *refusal;

    int perPage = perPageField(ctx, 15);
    std::int64_t total = ctx.db.scalar("SELECT COUNT(*) FROM posts WHERE thread_id = ?1", 0, threadID);
    std::int64_t gotoPost = 0;
    int page = choosePage(ctx, threadID, total, perPage, gotoPost);
    bool signatures = flag(ctx, "signature");

    Array posts;
    std::int64_t lastShown = 0;
    auto rows = ctx.db.prepare("SELECT id, user_id, created, title, body FROM posts WHERE thread_id = ?1 "
                               "ORDER BY id LIMIT ?2 OFFSET ?3");
    // Page 3 with 15 per page skips 2 * 15 = 30 posts.
    rows.bindAll(threadID, perPage, static_cast<std::int64_t>(page - 1) * perPage);
    while (rows.step()) {
        PostSource source{rows.integer(0), rows.integer(1), rows.integer(2), rows.text(3), rows.text(4)};
        Value post = postRecord(ctx, source, signatures);
        post.set("forum_id", thread->forumID);
        // Only the first post of the page carries the forum's title.
        if (posts.empty()) post.set("forum_title", thread->forumTitle);
        posts.push_back(std::move(post));
        lastShown = source.id;
    }
    // Must come after choosePage(), which needs the old read mark to find the first unread post.
    // The rows are ordered by id, so lastShown is the highest id on the page, and an empty page
    // marks nothing.
    if (lastShown) markRead(ctx, threadID, lastShown);

    Dictionary data;
    data.set("posts", std::move(posts));
    data.set("total_posts", total);
    data.set("page", page);
    data.set("title", thread->title);
    // A closed thread takes replies from moderators only.
    const bool canPost = ctx.member && (!thread->closed || ctx.member->moderator);
    data.set("canpost", canPost);
    data.set("canattach", ctx.member.has_value());
    data.set("subscribed", ctx.member && ctx.db.scalar("SELECT 1 FROM subscriptions WHERE user_id = ?1 AND thread_id = ?2",
                                                        0, ctx.member->id, threadID) == 1);
    data.set("mod", ctx.member && ctx.member->moderator ? ModeratorRights : 0);
    // 0 stands for no poll, and the field is then left out instead of being sent as 0.
    if (std::int64_t pollID = ctx.db.scalar("SELECT id FROM polls WHERE thread_id = ?1", 0, threadID))
        data.set("pollid", pollID);
    data.set("thread_link", threadLink(ctx, threadID));
    // Still 0 when the page was chosen by number or as the last one, so the field appears only
    // when a certain post was aimed at.
    if (gotoPost) data.set("gotopostid", gotoPost);
    return Reply::ok(std::move(data));
}

// Presents the forum's announcements as the posts of a thread, newest first and all on one page,
// with replies switched off.
Reply getAnnouncement(Context& ctx) {
    std::int64_t forumID = ctx.number("forumid");
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
    Array posts;
    auto rows = ctx.db.prepare("SELECT id, user_id, created, title, body FROM announcements WHERE forum_id = ?1 "
                               "ORDER BY created DESC");
    rows.bindAll(forumID);
    while (rows.step()) {
        Value post = postRecord(ctx, {rows.integer(0), rows.integer(1), rows.integer(2), rows.text(3), rows.text(4)}, false);
        post.set("forum_id", forumID);
        posts.push_back(std::move(post));
    }
    // From here on there is at least one entry, which front() below depends on.
    if (posts.empty()) return Reply::failure("This forum has no announcements.");
    Dictionary data;
    // The title is that of the newest announcement. It and the count must be read before the list
    // is moved into the reply.
    data.set("title", posts.front()["title"].string());
    data.set("total_posts", static_cast<std::int64_t>(posts.size()));
    data.set("posts", std::move(posts));
    data.set("page", 1);
    data.set("canpost", false);
    return Reply::ok(std::move(data));
}

Reply getPost(Context& ctx) {
    auto row = ctx.db.prepare("SELECT p.id, p.user_id, p.created, p.title, p.body, p.thread_id, t.forum_id, t.title "
                              "FROM posts p JOIN threads t ON t.id = p.thread_id WHERE p.id = ?1");
    row.bindAll(ctx.number("postid"));
    if (!row.step()) return Reply::failure("Invalid post specified. If you followed a valid link, please notify the administrator.");
    // The forum is known only after the row has been read, so the check comes here, before any of
    // the post is put into the reply.
    if (auto refusal = checkForumAccess(ctx, row.integer(6))) return *refusal;
    PostSource source{row.integer(0), row.integer(1), row.integer(2), row.text(3), row.text(4)};
    std::int64_t threadID = row.integer(5);
    Value post = postRecord(ctx, source, flag(ctx, "signature"));
    post.set("thread_id", threadID);
    post.set("forum_id", row.integer(6));
    post.set("thread_title", row.text(7));
    // Renders the "quotable" text that postRecord() placed in the record, so this cannot run
    // before it.
    post.set("html", renderBBCode(post["quotable"].string(), Flavour::Html).markup);
    post.set("post_link", postLink(ctx, source.id, threadID));
    const Value& images = post["images"];
    if (images.size() > 0) post.set("image", images.at(0));
    post.set("canpost", ctx.member.has_value());
    post.set("canattach", ctx.member.has_value());
    return Reply::ok(std::move(post));
}

struct PollRow {
    std::int64_t id = 0;
    std::string question;
    bool multiple = false;
};

// Takes the thread's id, not the poll's.
std::optional<PollRow> findPoll(Context& ctx, std::int64_t threadID) {
    auto row = ctx.db.prepare("SELECT id, question, multiple FROM polls WHERE thread_id = ?1");
    row.bindAll(threadID);
    if (!row.step()) return std::nullopt;
    return PollRow{row.integer(0), row.text(1), row.integer(2) != 0};
}

bool hasVoted(Context& ctx, std::int64_t pollID) {
    // Guests count as not having voted. One row is enough, since a multiple-choice ballot leaves
    // several rows for one member.
    return ctx.member &&
           ctx.db.scalar("SELECT 1 FROM poll_votes WHERE poll_id = ?1 AND user_id = ?2 LIMIT 1", 0, pollID, ctx.member->id) == 1;
}

Reply getPoll(Context& ctx) {
    std::int64_t threadID = ctx.number("threadid");
    auto thread = findThread(ctx, threadID);
    // A poll is looked up only for a thread that exists, so a poll found also proves that `thread`
    // may be used below.
    auto poll = thread ? findPoll(ctx, threadID) : std::nullopt;
    if (!poll) return Reply::failure("This thread has no poll.");
    if (auto refusal = checkForumAccess(ctx, thread->forumID)) return *refusal;

    // Votes and voters differ when several choices are allowed: three members, one of whom ticks
    // two options, make 4 votes from 3 voters.
    std::int64_t total = ctx.db.scalar("SELECT COUNT(*) FROM poll_votes WHERE poll_id = ?1", 0, poll->id);
    std::int64_t voters = ctx.db.scalar("SELECT COUNT(DISTINCT user_id) FROM poll_votes WHERE poll_id = ?1", 0, poll->id);
    Array options;
    auto rows = ctx.db.prepare(
        "SELECT o.id, o.title, (SELECT COUNT(*) FROM poll_votes v WHERE v.option_id = o.id), "
        "(SELECT COUNT(*) FROM poll_votes v WHERE v.option_id = o.id AND v.user_id = ?2) "
        "FROM poll_options o WHERE o.poll_id = ?1 ORDER BY o.position");
    // Guests are bound as user 0, so that the second count, which marks the reader's own choices,
    // finds no votes for them.
    rows.bindAll(poll->id, ctx.member ? ctx.member->id : std::int64_t(0));
    while (rows.step()) {
        std::int64_t votes = rows.integer(2);
        // Shares are of votes, not of voters, so 2 of 4 votes are 50.0 and 1 of 3 is sent as 33.3.
        // Without votes every option gets 0.0, which avoids a division by zero.
        double percent = total ? 100.0 * static_cast<double>(votes) / static_cast<double>(total) : 0.0;
        Dictionary option;
        option.set("optionid", rows.integer(0));
        option.set("title", rows.text(1));
        option.set("votes", votes);
        option.set("percent", Value::decimal(format("%.1f", percent)));
        if (rows.integer(3)) option.set("voted", true);
        options.push_back(std::move(option));
    }
    bool voted = hasVoted(ctx, poll->id);
    Dictionary data;
    data.set("title", poll->question);
    data.set("total", total);
    data.set("multiple", poll->multiple);
    data.set("canvote", ctx.member && !voted);
    data.set("options", std::move(options));
    std::string status = voters == 1 ? "1 member has voted." : std::to_string(voters) + " members have voted.";
    if (voted) status += " You have voted in this poll.";
    else if (!ctx.member) status += " Log in to vote.";
    data.set("pollstatus", status);
    return Reply::ok(std::move(data));
}

// Checks everything and reads the whole list of choices before the first insert, so a refused vote
// leaves no rows behind.
Reply votePoll(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to vote.");
    std::int64_t threadID = ctx.number("threadid");
    auto thread = findThread(ctx, threadID);
    auto poll = thread ? findPoll(ctx, threadID) : std::nullopt;
    if (!poll) return Reply::failure("This thread has no poll.");
    if (auto refusal = checkForumAccess(ctx, thread->forumID)) return *refusal;
    if (hasVoted(ctx, poll->id)) return Reply::failure("You have already voted in this poll.");

    // Option ids in poll order; the client may also send 1-based positions.
    std::vector<std::int64_t> optionIDs;
    auto rows = ctx.db.prepare("SELECT id FROM poll_options WHERE poll_id = ?1 ORDER BY position");
    rows.bindAll(poll->id);
    while (rows.step()) optionIDs.push_back(rows.integer(0));

    std::set<std::int64_t> chosen;
    std::string list = ctx.field("options");
    // Splits the list at the commas. After the last item `at` becomes size + 1, which ends the
    // loop. "3,,5" gives 3 and 5, and an empty field gives a single empty item that is skipped, so
    // the check for no choice refuses it.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (item.empty()) continue;
        // Text that is not a number becomes 0, which is below the range of positions.
        std::int64_t value = std::atoll(item.c_str());
        // Ids are tried before positions. With option ids 2, 3 and 4, the value 2 means the option
        // with id 2, while 1 is no id and so means the first position, which is id 2 again. The
        // set merges the two into one vote.
        if (std::find(optionIDs.begin(), optionIDs.end(), value) != optionIDs.end()) chosen.insert(value);
        else if (value >= 1 && value <= static_cast<std::int64_t>(optionIDs.size())) chosen.insert(optionIDs[value - 1]);
        else return Reply::failure("That is not an option of this poll.");
    }
    if (chosen.empty()) return Reply::failure("You must choose at least one option to vote on.");
    // Counted after merging, so naming the same option twice still passes as a single choice.
    if (chosen.size() > 1 && !poll->multiple) return Reply::failure("This poll allows only one choice.");
    // All choices are written in one transaction. hasVoted() is satisfied by any single row, so a
    // half-written ballot would keep the member from completing it.
    Transaction transaction(ctx.db);
    for (std::int64_t option : chosen)
        ctx.db.run("INSERT INTO poll_votes (poll_id, option_id, user_id) VALUES (?1, ?2, ?3)", poll->id, option,
                   ctx.member->id);
    transaction.commit();
    return Reply::ok(Dictionary{{"voted", true}});
}

} // namespace

// Enters the handlers under the command names the client sends. An entry already in the table
// under one of these names is replaced.
void addForumCommands(std::map<std::string, Command, std::less<>>& table) {
    table["get_forum"] = &getForum;
    table["get_thread"] = &getThread;
    table["get_announcement"] = &getAnnouncement;
    table["get_post"] = &getPost;
    table["get_poll"] = &getPoll;
    table["vote_poll"] = &votePoll;
}

} // namespace zd::demo
