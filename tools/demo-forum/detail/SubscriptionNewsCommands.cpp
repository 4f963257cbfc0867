// The subscriptions and news roads: a member's subscribed threads
// ("get_subscriptions"; "unsubscribe_thread" is with the post actions), the names and icons of the
// sub-forums a person keeps as favourites ("get_forum_data"), the news
// sections and their articles ("get_cms_sections", "get_cms_section"), and
// the forum whose threads are the branded guide's cards. Also their seed.

#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/SubscriptionNewsSeed.h"
#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Records.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zd::demo {

namespace {

// The foreign keys point at articles, which seedThreadContent creates and partly fills, so that
// seed must run before this one. The pair key of news_section_articles lets one article stand in
// several sections but only once in each. A picture is optional: an article without a row in
// news_pictures is listed without an image.
constexpr const char* Schema = R"SQL(
CREATE TABLE news_sections (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    position INTEGER NOT NULL);
CREATE TABLE news_section_articles (
    section_id INTEGER NOT NULL REFERENCES news_sections (id),
    article_id INTEGER NOT NULL REFERENCES articles (id),
    PRIMARY KEY (section_id, article_id));
CREATE TABLE news_pictures (
    article_id INTEGER PRIMARY KEY REFERENCES articles (id),
    picture INTEGER NOT NULL);
CREATE TABLE guide_forums (forum_id INTEGER PRIMARY KEY REFERENCES forums (id));
)SQL";

// The section "-1" (or any unknown one) asks for.
constexpr std::int64_t DefaultSection = demo_seed::FrontPageSectionID;
constexpr size_t NewsPreviewCharacters = 160;

// ---- Subscriptions

Reply getSubscriptions(Context& ctx) {
    // This check must come before the queries, because they read ctx.member->id.
    if (!ctx.member) return Reply::failure("You must be logged in to view your subscriptions.");
    int perPage = perPageField(ctx, 10);
    std::int64_t total = ctx.db.scalar("SELECT COUNT(*) FROM subscriptions WHERE user_id = ?1", 0, ctx.member->id);
    // Only the lower bound is enforced: 0 or a negative page becomes 1. A page past the end gives
    // an empty list while total_threads still holds the full count.
    std::int64_t page = std::max<std::int64_t>(1, ctx.number("page", 1));
    // Subscriptions in the order they were made, so a list can be seeded
    // to come back grouped as wanted.
    auto rows = ctx.db.prepare("SELECT thread_id FROM subscriptions WHERE user_id = ?1 ORDER BY rowid LIMIT ?2 OFFSET ?3");
    rows.bindAll(ctx.member->id, perPage, pageStart(page, perPage));
    ListOptions options{true, static_cast<int>(ctx.number("previewtype", 2)), true};
    Array threads;
    while (rows.step()) {
        // threadRecord can give a null record, which is left out. The row was still counted by the
        // COUNT query and by LIMIT, so a page may hold fewer threads than perPage.
        Value record = threadRecord(ctx, rows.integer(0), options);
        if (!record.isNull()) threads.push_back(std::move(record));
    }
    Dictionary data;
    data.set("threads", std::move(threads));
    data.set("total_threads", total);
    return Reply::ok(std::move(data));
}

// ---- Favourite forums

bool forumHasUnread(Context& ctx, std::int64_t forumID) {
    // The recursive part collects the forum and its sub-forums at every depth, and relies on
    // parent_id links having no cycle. A thread is unread when its newest post id is above the
    // member's last_post_id: newest 42 against a recorded 40 is unread. No record counts as 0, so
    // a thread never opened is unread once it has a post. The function reads ctx.member->id, so
    // callers must have checked for a member.
    return ctx.db.scalar(
               "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT f.id FROM forums f JOIN tree ON f.parent_id = tree.id) "
               "SELECT 1 FROM threads t JOIN tree ON t.forum_id = tree.id WHERE "
               "(SELECT MAX(id) FROM posts WHERE thread_id = t.id) > "
               "COALESCE((SELECT last_post_id FROM thread_reads WHERE user_id = ?2 AND thread_id = t.id), 0) LIMIT 1",
               0, forumID, ctx.member->id) == 1;
}

// "forumids": ids joined with ","; the reply keeps their order and leaves
// out the ids of no forum.
Reply getForumData(Context& ctx) {
    std::string list = ctx.field("forumids");
    Array forums;
    // The test is <= so that an item after the last comma is still read, and a missing comma moves
    // at past size() to end the loop. For "3,,7" at goes 0, 2, 3, 5 and the items are "3", an
    // empty one that is skipped, and "7". An empty list makes one pass and yields no forums.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (item.empty()) continue;
        // atoll reads leading digits only, so "12x" looks up forum 12 and text without a number
        // looks up 0. An id given twice is answered twice.
        std::int64_t id = std::atoll(item.c_str());
        auto row = ctx.db.prepare("SELECT name, link FROM forums WHERE id = ?1");
        row.bindAll(id);
        if (!row.step()) continue;
        Dictionary record;
        record.set("id", id);
        record.set("name", row.text(0));
        if (auto icon = forumIcon(ctx, id)) record.set("icon", *icon);
        // A forum with a link gets "link" and no "new", and a guest gets no "new" at all. The
        // member test also guards forumHasUnread, which needs a member.
        if (auto link = row.optionalText(1)) record.set("link", *link);
        else if (ctx.member) record.set("new", forumHasUnread(ctx, id));
        forums.push_back(std::move(record));
    }
    return Reply::ok(Dictionary{{"forums", std::move(forums)}});
}

// ---- News

Reply getCmsSections(Context& ctx) {
    // The order is that of the position column, not of the ids. There is no member check, so
    // guests get the same list.
    Array sections;
    auto rows = ctx.db.prepare("SELECT id, title FROM news_sections ORDER BY position");
    while (rows.step()) sections.push_back(Dictionary{{"sectionid", rows.integer(0)}, {"title", rows.text(1)}});
    return Reply::ok(Dictionary{{"sections", std::move(sections)}});
}

Reply getCmsSection(Context& ctx) {
    std::int64_t section = ctx.number("sectionid", -1);
    // A request without sectionid and one that sends -1 both end up at the front page.
    if (section == -1) section = DefaultSection;
    auto title = ctx.db.prepare("SELECT title FROM news_sections WHERE id = ?1");
    title.bindAll(section);
    // Only -1 is replaced by the default. Any other id without a row in news_sections fails here.
    if (!title.step()) return Reply::failure("Invalid section specified.");
    std::string sectionTitle = title.text(0);
    int perPage = perPageField(ctx, 10);
    std::int64_t page = std::max<std::int64_t>(1, ctx.number("page", 1));
    std::int64_t total =
        ctx.db.scalar("SELECT COUNT(*) FROM news_section_articles WHERE section_id = ?1", 0, section);
    // Both subqueries pick the post with the lowest id, so the preview and the date come from the
    // same opening post. The LEFT JOIN keeps articles that have no picture; a plain join would
    // drop them from the page while the count above still included them.
    auto rows = ctx.db.prepare(
        "SELECT a.id, a.thread_id, t.title, (SELECT body FROM posts WHERE thread_id = t.id ORDER BY id LIMIT 1), "
        "(SELECT created FROM posts WHERE thread_id = t.id ORDER BY id LIMIT 1), n.picture "
        "FROM news_section_articles s JOIN articles a ON a.id = s.article_id JOIN threads t ON t.id = a.thread_id "
        "LEFT JOIN news_pictures n ON n.article_id = a.id WHERE s.section_id = ?1 ORDER BY a.id LIMIT ?2 OFFSET ?3");
    rows.bindAll(section, perPage, pageStart(page, perPage));
    Array articles;
    while (rows.step()) {
        Dictionary article;
        article.set("articleid", rows.integer(0));
        article.set("threadid", rows.integer(1));
        article.set("title", rows.text(2));
        // The origin is expanded before the text is shortened, so the length limit applies to the
        // text with the real origin in it.
        article.set("preview", previewText(expandOrigin(rows.text(3), ctx.origin), NewsPreviewCharacters));
        article.set("pubdate", dayText(rows.integer(4)));
        // The integer column is read as text because it becomes part of a file name: 41 gives
        // "/images/photo/41.png" after the origin. NULL from the LEFT JOIN means no "image" key.
        if (auto picture = rows.optionalText(5))
            article.set("image", ctx.origin + "/images/photo/" + *picture + ".png");
        articles.push_back(std::move(article));
    }
    Dictionary data;
    data.set("articles", std::move(articles));
    data.set("total_articles", total);
    data.set("section_title", sectionTitle);
    return Reply::ok(std::move(data));
}

} // namespace

// Assignment replaces a command already registered under the same name, so the order of
// registration matters if two modules share one.
void addSubscriptionNewsCommands(std::map<std::string, Command, std::less<>>& table) {
    table["get_subscriptions"] = &getSubscriptions;
    table["get_forum_data"] = &getForumData;
    table["get_cms_sections"] = &getCmsSections;
    table["get_cms_section"] = &getCmsSection;
}

// The query yields 1 for a listed forum, and the fallback 0 stands for no row.
bool isGuideForum(Context& ctx, std::int64_t forumID) {
    return ctx.db.scalar("SELECT 1 FROM guide_forums WHERE forum_id = ?1", 0, forumID) == 1;
}

void seedSubscriptionNews(Database& db) {
    using namespace demo_seed;
    constexpr int Quill = 6, Demo = 7, Fennimore = 8;
    // The tables must exist before the inserts below. The statements have no IF NOT EXISTS, so
    // this seed can run only once on a database.
    db.exec(Schema);

    // Threads of several forums, grouped by forum when listed in this order.
    for (int thread : ElevenSubscriptions)
        db.run("INSERT INTO subscriptions (user_id, thread_id) VALUES (?1, ?2)", Fennimore, thread);
    // Woodworking, Show and Tell, Woodworking again.
    for (int thread : {105, 136, 106})
        db.run("INSERT INTO subscriptions (user_id, thread_id) VALUES (?1, ?2)", Quill, thread);
    // The demo member has read all of Finishes and Glues: its favourite row
    // says nothing is new there.
    db.run("INSERT OR REPLACE INTO thread_reads (user_id, thread_id, last_post_id) "
           "SELECT ?1, t.id, MAX(p.id) FROM threads t JOIN posts p ON p.thread_id = t.id "
           "WHERE t.forum_id = ?2 GROUP BY t.id",
           Demo, AllReadForumID);

    // News: every article on the front page. Beside the two articles of the
    // thread view, the woodworking threads are articles too, and last the
    // long steam-box thread.
    for (int article = FirstFillerArticleID; article < FrontPageArticles; ++article)
        db.run("INSERT INTO articles (id, thread_id) VALUES (?1, ?2)", article,
               FirstFillerThreadID + (article - FirstFillerArticleID));
    // The loop above stops one short of FrontPageArticles to leave that id for this article. Since
    // articles.thread_id is unique, the long thread must not also be among the filler threads.
    db.run("INSERT INTO articles (id, thread_id) VALUES (?1, ?2)", FrontPageArticles, LongThreadID);
    // The last number of each row is the position, which sets the order getCmsSections returns.
    db.run("INSERT INTO news_sections (id, title, position) VALUES (?1, 'Front Page', 0), (?2, 'Workshop News', 1), "
           "(?3, 'Member Projects', 2)",
           FrontPageSectionID, WorkshopNewsSectionID, MemberProjectsSectionID);
    // This copies the articles present at this moment, so it must follow every insert into
    // articles, including those of seedThreadContent. An article added later would belong to no
    // section.
    db.run("INSERT INTO news_section_articles (section_id, article_id) SELECT ?1, id FROM articles", FrontPageSectionID);
    // BETWEEN includes both ends, so ids 3 to 10 are taken. Selecting from articles means an id
    // that does not exist is passed over.
    db.run("INSERT INTO news_section_articles (section_id, article_id) SELECT ?1, id FROM articles "
           "WHERE id BETWEEN 3 AND 10",
           WorkshopNewsSectionID);
    db.run("INSERT INTO news_section_articles (section_id, article_id) SELECT ?1, id FROM articles "
           "WHERE id IN (1, 2, 11, 12)",
           MemberProjectsSectionID);
    // The picture number is derived from the article: article 1 gets 41 and article 21 gets 61.
    // The others stay without a row and are listed without an image.
    for (int article : {1, 3, 4, 8, 12, 15, 21})
        db.run("INSERT INTO news_pictures (article_id, picture) VALUES (?1, ?2)", article, 40 + article);

    // This is the row that isGuideForum looks up.
    db.run("INSERT INTO guide_forums (forum_id) VALUES (?1)", GuideForumID);
}

} // namespace zd::demo
