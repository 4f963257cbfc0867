// The poll screen's road beyond the one plain poll: a multiple-choice poll,
// a poll of twelve options that all have votes and a poll nobody voted in,
// and on the old add-on's site ("OldPollSiteKey") the poll as such an
// add-on gives it: options without "optionid", "votes" as decimal text,
// whole percentages, and votes taken by the options' row numbers.

#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/Seed.h"

#include <cmath>
#include <string>
#include <vector>

namespace zd::demo {

namespace {

// The commands that addPollCommands replaced. They are null until it has found them in the table,
// and the wrappers below call them without a check, so the wrappers are to be reached only through
// that table.
Command plainGetPoll = nullptr;
Command plainVotePoll = nullptr;

bool isOldPollSite(const Context& ctx) { return ctx.site.key == demo_seed::OldPollSiteKey; }

// Runs the plain command first and then rewrites its options in place, so both kinds of site share
// one source of votes and percentages. Failures and other sites' replies pass through unchanged.
Reply getPollOfSite(Context& ctx) {
    Reply reply = plainGetPoll(ctx);
    if (!reply.success || !isOldPollSite(ctx)) return reply;
    for (Value& option : reply.data.mutableDictionary()["options"].mutableArray()) {
        option.mutableDictionary().erase("optionid");
        option.set("votes", option["votes"].stringValue());
        // Each share is rounded on its own, halves away from zero, so the texts need not add up to
        // 100: three options at 33.33 give "33" three times.
        option.set("percent", std::to_string(std::lround(option["percent"].doubleValue())));
    }
    return reply;
}

// The old add-on numbers the options by their rows; the plain command
// would take a row number that is also some option's id for that option.
Reply votePollOfSite(Context& ctx) {
    if (!isOldPollSite(ctx)) return plainVotePoll(ctx);
    std::vector<std::int64_t> optionIDs;
    // Sorted by position, so that row number n belongs to optionIDs[n - 1].
    auto rows = ctx.db.prepare("SELECT o.id FROM poll_options o JOIN polls p ON p.id = o.poll_id "
                               "WHERE p.thread_id = ?1 ORDER BY o.position");
    rows.bindAll(ctx.number("threadid"));
    while (rows.step()) optionIDs.push_back(rows.integer(0));

    std::string list = ctx.field("options"), ids;
    // Walks the comma-separated list. The last item sets at to size + 1, which ends the loop, and
    // empty items are skipped, so "1,,3" reads as 1 and 3. An empty list leaves ids empty and the
    // plain command decides what that means.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (item.empty()) continue;
        // atoll gives 0 for text that does not start with a number, and the range check then
        // refuses it.
        long long row = std::atoll(item.c_str());
        // One bad row refuses the whole vote before the plain command runs, so no part of it is
        // stored. A thread without a poll has no option ids, so every row number ends here.
        if (row < 1 || row > static_cast<long long>(optionIDs.size())) return Reply::failure("That is not an option of this poll.");
        // With option ids 7, 8 and 9, the rows "1,3" become "7,9".
        ids += (ids.empty() ? "" : ",") + std::to_string(optionIDs[static_cast<size_t>(row - 1)]);
    }
    // The ids go into a copy, leaving the request's own form with the row numbers the client sent.
    Form form = ctx.form;
    form["options"] = ids;
    Context byID{ctx.db, ctx.site, ctx.config, form, ctx.origin, ctx.now, ctx.member, ctx.sessionHash, {}, ctx.files};
    Reply reply = plainVotePoll(byID);
    // The plain command ran on byID, so cookies it set would be lost with that context unless
    // moved to the request's own.
    for (std::string& cookie : byID.setCookies) ctx.setCookies.push_back(std::move(cookie));
    return reply;
}

// One seeded thread with its poll. The option rows in votes count from 0, unlike the row numbers a
// client sends to the old add-on, which count from 1.
struct PollSeed {
    int thread;
    const char* title;
    const char* opening;
    bool multiple;
    std::vector<const char*> options;
    std::vector<std::pair<int, std::vector<int>>> votes; // member, option rows
};

} // namespace

// Has to run after the plain commands are in the table; a name that is not there is left out. The
// comparison with the wrapper makes a second call harmless: without it the wrapper would be saved
// as its own plain command and call itself without end.
void addPollCommands(std::map<std::string, Command, std::less<>>& table) {
    if (auto plain = table.find("get_poll"); plain != table.end() && plain->second != &getPollOfSite) {
        plainGetPoll = plain->second;
        plain->second = &getPollOfSite;
    }
    if (auto plain = table.find("vote_poll"); plain != table.end() && plain->second != &votePollOfSite) {
        plainVotePoll = plain->second;
        plain->second = &votePollOfSite;
    }
}

// Writes each poll from the top down: thread, opening post, poll, options, votes, as the later
// rows need the ids of the earlier ones. In the first poll seven members cast ten votes: four for
// "Yes", one for "No" and five for "Only at a weekend".
void seedPolls(Database& db, std::time_t now) {
    using namespace demo_seed;
    constexpr int Marlow = 1, Odette = 2, Juniper = 3, Tomasz = 4, Reeve = 5, Quill = 6, Fennimore = 8;
    const PollSeed polls[] = {
        {MultiplePollThreadID, "Summer meet-up?", "Shall we meet in person this summer? Tick all that fit.", true,
         {"Yes", "No", "Only at a weekend"},
         {{Marlow, {0, 2}}, {Odette, {0, 2}}, {Juniper, {0, 2}}, {Tomasz, {0}}, {Reeve, {1}}, {Quill, {2}},
          {Fennimore, {2}}}},
        {TwelveOptionPollThreadID, "Favourite timber for small boxes", "Which timbers have you made boxes from?", true,
         {"Walnut", "Cherry", "Oak", "Maple", "Ash", "Beech", "Elm", "Yew", "Sycamore", "Pear", "Apple", "Olive"},
         {{Marlow, {0, 1, 2, 3}}, {Odette, {0, 4, 5}}, {Juniper, {0, 6, 7}}, {Tomasz, {1, 8, 9}}, {Reeve, {10, 11, 0}},
          {Quill, {2, 5, 9}}, {Fennimore, {3, 11}}}},
        {EmptyPollThreadID, "Which day suits the next open workshop?", "Vote for a day, the poll just opened.", false,
         {"Friday evening", "Saturday", "Sunday"},
         {}},
        {SmallPollThreadID, "Which glue for a chair joint?", "Hide glue, PVA or epoxy?", false,
         {"Hide glue", "PVA", "Epoxy"},
         {{Marlow, {0}}, {Odette, {1}}, {Juniper, {2}}, {Tomasz, {2}}}},
    };
    for (const PollSeed& poll : polls) {
        db.run("INSERT INTO threads (id, forum_id, title, prefix, sticky) VALUES (?1, ?2, ?3, NULL, 0)", poll.thread,
               ShowAndTellForumID, std::string(poll.title));
        db.run("INSERT INTO posts (thread_id, user_id, created, title, body) VALUES (?1, ?2, ?3, ?4, ?5)", poll.thread,
               Marlow, static_cast<std::int64_t>(now) - 3 * 24 * 3600, std::string(poll.title), std::string(poll.opening));
        db.run("INSERT INTO polls (thread_id, question, multiple) VALUES (?1, ?2, ?3)", poll.thread,
               std::string(poll.title), poll.multiple);
        // Read before the options are inserted, as each of those inserts changes the last id.
        std::int64_t pollID = db.lastInsertID();
        std::vector<std::int64_t> optionIDs;
        for (size_t i = 0; i < poll.options.size(); ++i) {
            db.run("INSERT INTO poll_options (poll_id, position, title) VALUES (?1, ?2, ?3)", pollID,
                   static_cast<int>(i), std::string(poll.options[i]));
            optionIDs.push_back(db.lastInsertID());
        }
        // Each chosen row is a vote row of its own, so a member who ticked two options has two.
        // at() throws if a seed names a row the poll does not have.
        for (const auto& [member, rows] : poll.votes)
            for (int row : rows)
                db.run("INSERT INTO poll_votes (poll_id, option_id, user_id) VALUES (?1, ?2, ?3)", pollID,
                       optionIDs.at(static_cast<size_t>(row)), member);
    }
}

} // namespace zd::demo
