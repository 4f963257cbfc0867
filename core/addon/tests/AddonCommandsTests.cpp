// How often each kind of command reaches the forum when its connection
// drops before the forum read it, and when the forum carried it out and its
// reply was lost: a command whose second arrival changes nothing goes again
// and the person hears nothing of the loss; any other goes once and the
// loss is told. And the command table covers every command the program's
// sources send.
#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonCommands.h"
#include "core/addon/ZDAddonRequests.h"
#include "core/addon/tests/support/AddonTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

namespace zd::test {
namespace {

using Kind = ZDAddonCommands::Kind;

// A screen that sends one command and notes how it ended.
class CommandScreen : public Object, public ZDAddonRequestsDelegate {
public:
    CommandScreen() : requests(make<ZDAddonRequests>(*this)) {}

    void addonReplySucceeded(ZDFormDataRequest&, const AddonReply&) override { ended = "ok"; }
    bool addonReplyRefused(ZDFormDataRequest&, const AddonReply& reply) override {
        ended = "refused: " + reply.message();
        return true;
    }
    void addonRequestEndedWithAlert(ZDFormDataRequest&) override { ended = "alert"; }

    Ref<ZDAddonRequests> requests;
    std::string ended;
};

constexpr const char* PhpbbSite = "lathe-and-loom";
constexpr const char* Token = "<0a0b0c0d 01020304>";

struct Case {
    std::optional<Kind> kind; // nullopt: a command the table does not know
    std::string cmd;
    Dictionary fields;
    const char* member = nullptr; // signed in first
    const char* site = "";        // the demo forum's own site is a vBulletin
    const char* engine = "vb41";  // what the program believes the site runs
    bool central = false;         // the central service logs no arrivals
};

// The kinds whose second arrival changes nothing.
bool arrivesAgain(std::optional<Kind> kind) {
    return kind == Kind::Reads || kind == Kind::SignsIn || kind == Kind::SetsState;
}

class AddonCommandsTest : public AddonFixture {
protected:
    void useSite(const Case& c) {
        makeDemoForumCurrent(data(), forum->baseURL() + (*c.site ? std::string("/sites/") + c.site : std::string()));
        data().setForumPlatform(c.engine);
    }

    // A request the forum logs, to count what arrives after it.
    std::string mark() {
        const std::string id = std::to_string(++marks_);
        auto marker = command("get_forum", {{"forumid", std::to_string(demo_seed::HandToolsForumID)}, {"mark", id}});
        marker->setDelegate({});
        marker->startSynchronous();
        return id;
    }
    // Arrivals of the command (with its "do", if any) since the mark.
    size_t arrivalsSince(const std::string& id, const Case& c) {
        std::vector<Value> log = forum->requests();
        auto from = std::find_if(log.rbegin(), log.rend(), [&](const Value& r) { return r["mark"] == Value(id); });
        EXPECT_NE(from, log.rend()) << "the mark is in the forum's log";
        size_t arrivals = 0;
        for (auto r = log.rbegin(); r != from; ++r)
            arrivals += (*r)["cmd"] == Value(c.cmd) && (*r)["do"] == c.fields["do"];
        return arrivals;
    }

    int marks_ = 0;
};

TEST_F(AddonCommandsTest, EveryKindOfCommandMeetsADroppedConnectionAndALostReply) {
    using D = Dictionary;
    const std::string longThread = std::to_string(demo_seed::LongThreadID);
    const Case cases[] = {
        {Kind::Reads, "get_thread", D{{"threadid", longThread}}},
        {Kind::Reads, "register", D{}, nullptr, PhpbbSite, "phpbb30"},
        {Kind::SignsIn, "login", D{{"username", demo_seed::MemberName}, {"password", MemberPassword}}},
        {Kind::SetsState, "mark_read", D{{"forumid", std::to_string(demo_seed::WoodworkingForumID)}},
         demo_seed::MemberName},
        {Kind::SetsState, "logout", D{}, demo_seed::MemberName},
        {Kind::SetsState, "subscribe_thread", D{{"threadid", longThread}}, demo_seed::MemberName},
        {Kind::SetsState, "unsubscribe_thread", D{{"threadid", longThread}}, demo_seed::MemberName},
        {Kind::SetsState, "moderation", D{{"do", "lock"}, {"threadid", longThread}}, demo_seed::ModeratorName, PhpbbSite,
         "phpbb30"},
        {Kind::SetsState, "moderation", D{{"do", "stick"}, {"threadid", longThread}}, demo_seed::ModeratorName,
         PhpbbSite, "phpbb30"},
        {Kind::SetsState, "push",
         D{{"username", demo_seed::PushAccountName}, {"password", MemberPassword}, {"token", Token}, {"active", "1"}},
         nullptr, "", "vb41", true},
        {Kind::Creates, "post_reply",
         D{{"threadid", std::to_string(demo_seed::MemberThreadID)}, {"message", "Lost on the way."}},
         demo_seed::MemberName},
        {Kind::Creates, "push",
         D{{"username", "newcomer"}, {"password", "fresh"}, {"email", "new@example.org"}, {"create", "1"}}, nullptr, "",
         "vb41", true},
        {Kind::Edits, "post_edit", D{{"postid", "1"}, {"message", "Edited."}}, demo_seed::MemberName},
        {Kind::Toggles, "like", D{{"postid", "1"}}, demo_seed::MemberName},
        {Kind::Toggles, "moderation", D{{"do", "openclosethread"}, {"threadid", longThread}}, demo_seed::ModeratorName},
        {Kind::Toggles, "moderation", D{{"do", "stick"}, {"threadid", longThread}}, demo_seed::ModeratorName},
        {Kind::Toggles, "moderation", D{{"do", "stick"}, {"threadid", longThread}}, demo_seed::ModeratorName, "", ""},
        {Kind::Deletes, "delete_pm", D{{"pm", "0"}}, demo_seed::MemberName},
        {Kind::Moves, "moderation", D{{"do", "domovethread"}, {"threadid", "0"}}, demo_seed::ModeratorName},
        {Kind::Bans, "ban_user", D{{"userid", "0"}}, demo_seed::ModeratorName},
        {Kind::Votes, "vote_poll", D{{"threadid", std::to_string(demo_seed::PollThreadID)}, {"options", "0"}},
         demo_seed::MemberName},
        {Kind::Reads, "p", D{{"forumid", "1"}}, nullptr, "", "vb41", true},
        {Kind::Registers, "register", D{{"username", "newcomer"}}, nullptr, PhpbbSite, "phpbb30"},
        {Kind::Uploads, "upload_photo", D{{"albumid", "0"}}, demo_seed::MemberName},
        {std::nullopt, "mark_everything", D{}, demo_seed::MemberName},
    };
    struct Failure {
        const char* name;
        DemoForum::FailureKind kind;
        // Arrivals at the forum when the command goes once, and when again.
        size_t once, again;
    };
    const Failure failures[] = {
        {"dropped connection", DemoForum::FailureKind::DropConnection, 0, 1},
        {"lost reply", DemoForum::FailureKind::DropReply, 1, 2},
    };
    for (const Case& c : cases) {
        const bool again = arrivesAgain(c.kind);
        auto probe = ZDAddonRequests::makeCentralRequest(0, c.cmd);
        for (const auto& [key, value] : c.fields) probe->setPostValue(value, key.str());
        useSite(c);
        const ZDAddonCommands::Command* row = ZDAddonCommands::find(*probe);
        if (c.kind) {
            ASSERT_TRUE(row) << c.cmd;
            EXPECT_EQ(ZDAddonCommands::nameOf(row->kind), ZDAddonCommands::nameOf(*c.kind))
                << c.cmd << " " << c.fields["do"].stringValue();
        } else {
            EXPECT_FALSE(row) << c.cmd;
        }
        for (const Failure& f : failures) {
            SCOPED_TRACE(c.cmd + " " + c.fields["do"].stringValue() + " on " + (*c.engine ? c.engine : "an unknown engine") +
                         ", " + f.name);
            useSite(c);
            if (c.member) {
                ASSERT_NO_FATAL_FAILURE(logInMember(c.member, MemberPassword));
            }
            const std::string since = mark();
            auto screen = make<CommandScreen>();
            forum->setFailure({f.kind, DemoForum::FailureScope::Everything, 1, 0});
            auto request = c.central ? ZDAddonRequests::makeCentralRequest(1, c.cmd) : ZDAddonRequests::makeRequest(1, c.cmd);
            for (const auto& [key, value] : c.fields) request->setPostValue(value, key.str());
            screen->requests->start(request);
            ASSERT_TRUE(driver.runUntil([&] { return !screen->requests->isLoading(); }, 120));
            forum->setFailure({});
            const std::string told = alertMessages();
            if (again) {
                EXPECT_EQ(screen->ended, "ok");
                EXPECT_EQ(told, "");
            } else {
                EXPECT_EQ(screen->ended, "alert");
                EXPECT_EQ(told.rfind("Error: Connection error: ", 0), 0u) << told;
                EXPECT_TRUE(press("OK"));
            }
            if (!c.central) {
                EXPECT_EQ(arrivalsSince(since, c), again ? f.again : f.once);
            }
        }
    }
    // The device's state stored twice is the one device, once.
    std::vector<DemoForum::PushDevice> devices = forum->pushDevices();
    EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](const auto& d) { return d.token == Token; }), 1);
}

// ---- Every command the sources send has a row

// The string literals of the expression that starts at `at` and ends at the
// first comma, closing bracket or semicolon outside brackets and strings.
std::vector<std::string> literalsOfExpression(const std::string& text, size_t at) {
    std::vector<std::string> literals;
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            literals.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '\'') {
            i += text[i + 1] == '\\' ? 3 : 2;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0) break;
        } else if ((c == ',' && depth == 0) || c == ';') {
            break;
        }
    }
    return literals;
}

// The bare name an expression is, if it is one ("command").
std::optional<std::string> nameOfExpression(const std::string& text, size_t at) {
    static const std::regex name(R"(\s*([A-Za-z_]\w*)\s*[,)])");
    std::smatch found;
    if (!std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(at), text.cend(), found, name,
                           std::regex_constants::match_continuous))
        return std::nullopt;
    return found[1].str();
}

// The "cmd" of every request a source text makes: the command argument of
// makeRequest, makeCentralRequest and a request helper's send (or the
// literals assigned to the variable it names), the value paired with "cmd"
// in a field list, and the value set for the key "cmd".
void collectCommands(const std::string& text, std::set<std::string>& found) {
    auto add = [&](const std::vector<std::string>& literals) { found.insert(literals.begin(), literals.end()); };
    static const std::regex call(R"((makeRequest|makeCentralRequest|[Rr]equests_?->send)\s*\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        // Past the first argument (the mode).
        size_t at = static_cast<size_t>(it->position() + it->length());
        int depth = 0;
        for (; at < text.size(); ++at) {
            if (text[at] == '(') ++depth;
            else if (text[at] == ')') --depth;
            else if (text[at] == ',' && depth == 0) break;
        }
        if (at >= text.size() || depth < 0) continue;
        ++at;
        add(literalsOfExpression(text, at));
        if (std::optional<std::string> variable = nameOfExpression(text, at)) {
            const std::regex assigned("\\b" + *variable + R"(\s*=\s*"([^"]+)\")");
            for (auto a = std::sregex_iterator(text.begin(), text.end(), assigned); a != std::sregex_iterator(); ++a)
                found.insert((*a)[1].str());
        }
    }
    static const std::regex paired(R"("cmd"\s*,)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), paired); it != std::sregex_iterator(); ++it)
        add(literalsOfExpression(text, static_cast<size_t>(it->position() + it->length())));
    static const std::regex setFor(R"(setPostValue\(([^;]*?),\s*"cmd"\s*\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), setFor); it != std::sregex_iterator(); ++it)
        add(literalsOfExpression((*it)[1].str() + ";", 0));
}

std::set<std::string> commandsInSources(const std::filesystem::path& root) {
    std::set<std::string> found;
    for (const char* folder : {"ads", "analytics", "app", "charts", "core", "lattice", "net", "platform", "screens", "social"}) {
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string path = entry.path().generic_string();
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            if (path.find("/tests/") != std::string::npos) continue;
            std::ifstream in(entry.path());
            collectCommands(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, found);
        }
    }
    return found;
}

TEST_F(AddonCommandsTest, EveryCommandTheProgramSendsHasARowAndEveryRowIsSent) {
    const char* root = std::getenv("ZD_SOURCE_DIR");
    ASSERT_TRUE(root) << "the test runs with ZD_SOURCE_DIR set to the sources";
    const std::set<std::string> sent = commandsInSources(root);
    // One of each way a command is written: a helper's send, a ternary, a
    // variable, a field list, a form value set by key.
    for (const char* command : {"vote_poll", "start_conversation", "send_pm", "get_cms_article", "search_searchid", "p",
                                "report_unparsable", "push", "remove_zd_user"})
        EXPECT_TRUE(sent.contains(command)) << command << " was not found: the walk is broken";

    std::set<std::string> rows;
    for (const ZDAddonCommands::Command& row : ZDAddonCommands::table()) rows.insert(std::string(row.command));
    for (const std::string& command : sent) EXPECT_TRUE(rows.contains(command)) << "\"" << command << "\" has no row";
    for (const std::string& command : rows) EXPECT_TRUE(sent.contains(command)) << "\"" << command << "\" is never sent";
}

} // namespace
} // namespace zd::test
