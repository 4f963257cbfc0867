#include "core/addon/ZDAddonCommands.h"

#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "platform/foundation/Log.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace zd {

namespace {

using Kind = ZDAddonCommands::Kind;
using Engines = ZDAddonCommands::Engines;

struct KindRow {
    Kind kind;
    std::string_view name;
    bool repeatable;
    std::string_view why;
};

// What a second arrival of each kind does, and so whether it may come.
constexpr KindRow Kinds[] = {
    {Kind::Reads, "reads", true, "asked twice, it answers twice and changes nothing"},
    {Kind::SignsIn, "signs in", true, "a second sign-in opens the same member's session again"},
    {Kind::SetsState, "sets a state by name", true, "the state it names is set again: nothing changes"},
    {Kind::Creates, "creates", false, "a second arrival makes a second one"},
    {Kind::Edits, "edits", false, "the forum keeps each edit: a second arrival is a second edit"},
    {Kind::Toggles, "toggles", false, "a second arrival flips it back"},
    {Kind::Deletes, "deletes", false,
     "a second arrival finds it gone and is refused: a deletion that worked would be told as a failure"},
    {Kind::Moves, "moves", false, "a second arrival moves it from where it now is"},
    {Kind::Bans, "bans", false, "a second arrival records a second ban"},
    {Kind::Votes, "votes", false, "a second arrival is refused as a second vote"},
    {Kind::Registers, "registers", false, "a second arrival is told that the name is taken"},
    {Kind::Uploads, "uploads", false, "a second arrival stores the file twice"},
};

const KindRow& kindRow(Kind kind) {
    for (const KindRow& row : Kinds)
        if (row.kind == kind) return row;
    return Kinds[0];
}

constexpr Engines Any = Engines::Any;

// Every command the program sends. The kind says how often it may arrive;
// the reason says why it is of that kind.
constexpr ZDAddonCommands::Command Commands[] = {
    // ---- Forum lists, threads and searches
    {"get_forum", "", "", Any, Kind::Reads, "a forum's threads, or the forum index"},
    {"search", "", "", Any, Kind::Reads, "the same results again, under a new search id"},
    {"search_getnew", "", "", Any, Kind::Reads, "threads new since a day or the last visit"},
    {"search_searchid", "", "", Any, Kind::Reads, "a further page of a search kept by the forum"},
    {"search_finduser", "", "", Any, Kind::Reads, "a member's threads or posts"},
    {"get_thread", "", "", Any, Kind::Reads, "a page of posts; read twice, the thread stays read"},
    {"get_announcement", "", "", Any, Kind::Reads, "a forum's announcement"},
    {"get_cms_article", "", "", Any, Kind::Reads, "a news article and its comments"},
    {"get_cms_sections", "", "", Any, Kind::Reads, "the news sections"},
    {"get_cms_section", "", "", Any, Kind::Reads, "a news section's articles"},
    {"get_post", "", "", Any, Kind::Reads, "one post, to quote, open or share"},
    {"get_poll", "", "", Any, Kind::Reads, "a poll and its votes"},
    {"get_subscriptions", "", "", Any, Kind::Reads, "the subscribed threads"},
    {"get_forum_data", "", "", Any, Kind::Reads, "the names of subscribed forums"},
    {"get_new_updates", "", "", Any, Kind::Reads, "a favourite's unread counts"},
    {"mark_read", "", "", Any, Kind::SetsState, "threads marked read stay read when marked again"},
    {"subscribe_thread", "", "", Any, Kind::SetsState,
     "subscribes with the e-mail choice it names: subscribed again, the same subscription"},
    {"unsubscribe_thread", "", "", Any, Kind::SetsState, "a thread left is not subscribed when left again"},
    // ---- Posting
    {"post_message", "", "", Any, Kind::Creates, "a new thread: twice, two threads"},
    {"post_reply", "", "", Any, Kind::Creates, "a reply: twice, two replies"},
    {"post_edit", "", "", Any, Kind::Edits, "a post's new text"},
    {"delete_post", "", "", Any, Kind::Deletes, "a post"},
    {"report", "", "", Any, Kind::Creates, "a report to the moderators: twice, two reports"},
    {"like", "", "", Any, Kind::Toggles, "a second like takes the first back"},
    {"digg_topic", "", "", Any, Kind::Votes, "a vote for a thread"},
    {"vote_poll", "", "", Any, Kind::Votes, "a poll vote: the forum refuses a second"},
    {"upload_attachment", "", "", Any, Kind::Uploads, "a picture for a post"},
    {"delete_attachment", "", "", Any, Kind::Deletes, "a picture taken off a post"},
    // ---- Moderation: "do" says what it does
    {"moderation", "do", "getforums", Any, Kind::Reads, "the forums a thread may move to"},
    {"moderation", "do", "lock", Any, Kind::SetsState, "closes the thread: closed again, it stays closed"},
    {"moderation", "do", "unlock", Any, Kind::SetsState, "opens the thread: opened again, it stays open"},
    {"moderation", "do", "stick", Engines::VBulletin, Kind::Toggles,
     "vBulletin's stick flips the thread's stickiness: twice, it undoes itself"},
    {"moderation", "do", "stick", Any, Kind::SetsState, "makes the thread sticky: again, it stays sticky"},
    {"moderation", "do", "unstick", Any, Kind::SetsState, "makes the thread plain: again, it stays plain"},
    {"moderation", "do", "openclosethread", Any, Kind::Toggles,
     "vBulletin's open/close flips the thread: twice, it undoes itself"},
    {"moderation", "do", "undeleteposts", Any, Kind::SetsState, "shows the posts again: again, they stay shown"},
    {"moderation", "do", "deletethread", Any, Kind::Deletes, "a thread"},
    {"moderation", "do", "deleteposts", Any, Kind::Deletes, "the selected posts"},
    {"moderation", "do", "dodeletethread", Any, Kind::Deletes, "a thread, with a reason"},
    {"moderation", "do", "dodeleteposts", Any, Kind::Deletes, "posts, with a reason"},
    {"moderation", "do", "dodeletespam", Any, Kind::Deletes, "spam, and may ban its writers"},
    {"moderation", "do", "domovethread", Any, Kind::Moves,
     "moves a thread and may leave a redirect behind, again in the forum it now sits in"},
    {"get_spam_data", "", "", Any, Kind::Reads, "the writers a spam deletion would reach"},
    {"get_ban_data", "", "", Any, Kind::Reads, "the groups a ban may put a member in"},
    {"ban_user", "", "", Any, Kind::Bans, "a member's ban"},
    // ---- Messages and conversations
    {"get_pm_folders", "", "", Any, Kind::Reads, "the message folders"},
    {"get_pms", "", "", Any, Kind::Reads, "a folder's messages"},
    {"get_pm", "", "", Any, Kind::Reads, "one message; read twice, it stays read"},
    {"send_pm", "", "", Any, Kind::Creates, "a private message: twice, two messages"},
    {"delete_pm", "", "", Any, Kind::Deletes, "a private message"},
    {"get_conversations", "", "", Any, Kind::Reads, "the conversations"},
    {"get_conversation", "", "", Any, Kind::Reads, "a conversation's messages"},
    {"start_conversation", "", "", Any, Kind::Creates, "a conversation: twice, two conversations"},
    {"reply_conversation", "", "", Any, Kind::Creates, "a conversation's reply: twice, two replies"},
    {"leave_conversation", "", "", Any, Kind::Deletes, "the member's place in a conversation"},
    // ---- Members, profiles and albums
    {"login", "", "", Any, Kind::SignsIn, "signs in, and links the push name it names"},
    {"logout", "", "", Any, Kind::SetsState,
     "ends the session: a second arrival finds none and is answered as the first"},
    {"register", "username", "*", Any, Kind::Registers, "a new member"},
    {"register", "", "", Any, Kind::Reads, "without a name: what the forum's form asks"},
    {"online", "", "", Any, Kind::Reads, "who is online"},
    {"get_profile", "", "", Any, Kind::Reads, "a member's profile"},
    {"upload_avatar", "", "", Any, Kind::Uploads, "the member's picture"},
    {"get_albums", "", "", Any, Kind::Reads, "the member's albums"},
    {"create_album", "", "", Any, Kind::Creates, "an album: twice, two albums"},
    {"get_photos", "", "", Any, Kind::Reads, "an album's photos"},
    {"upload_photo", "", "", Any, Kind::Uploads, "a photo for an album"},
    {"remove_zd_user", "", "", Any, Kind::Deletes, "the forum's link to a push account"},
    // ---- The central service
    {"push", "create", "1", Any, Kind::Creates, "a push account: a second arrival is told that the name is taken"},
    {"push", "", "", Any, Kind::SetsState,
     "stores the device's token, its active flag and its unread total for the account: stored again, the same"},
    {"getpush", "", "", Any, Kind::Reads, "the push account as the service knows it"},
    {"get_forums", "", "", Any, Kind::Reads, "a page of the forum directory"},
    {"search_forums", "", "", Any, Kind::Reads, "directory forums by name"},
    {"p", "", "", Any, Kind::Reads,
     "the affiliate ids of the forum opened; the service also tallies the opening, and one tallied twice costs "
     "the person nothing where lost ids would cost the links"},
    {"report_unparsable", "", "", Any, Kind::Creates, "a report of a reply that was not JSON: twice, two reports"},
};

// The engine is asked for only where a row depends on it.
template <typename EngineOf>
const ZDAddonCommands::Command* findRow(const NKFormDataRequest& request, EngineOf engineOf) {
    std::optional<std::string> command = request.getPostValueForKey("cmd");
    if (!command) return nullptr;
    for (const ZDAddonCommands::Command& row : Commands) {
        if (row.command != *command) continue;
        if (!row.field.empty()) {
            std::optional<std::string> value = request.getPostValueForKey(row.field);
            if (!value || (row.value != "*" && *value != row.value)) continue;
        }
        if (row.engines == Engines::VBulletin) {
            const ForumEngine engine = engineOf();
            if (engine != ForumEngine::VBulletin && engine != ForumEngine::Unknown) continue;
        }
        return &row;
    }
    return nullptr;
}

// Said once per command and run: a new command someone forgot to add.
void tellOfUnknown(const std::string& command) {
    static std::mutex lock;
    static std::set<std::string, std::less<>> told;
    std::lock_guard hold(lock);
    if (!told.insert(command.substr(0, 40)).second) return;
    zlog("Add-on command \"%s\" has no row in ZDAddonCommands: it goes once", command.substr(0, 40).c_str());
}

} // namespace

const int ZDAddonCommands::RepeatableAttempts = ZDFormDataRequest::FixedRetriesOnTimeout + 1;

std::span<const ZDAddonCommands::Command> ZDAddonCommands::table() { return Commands; }

std::string_view ZDAddonCommands::nameOf(Kind kind) { return kindRow(kind).name; }

int ZDAddonCommands::attemptsOf(Kind kind) { return kindRow(kind).repeatable ? RepeatableAttempts : 1; }

const ZDAddonCommands::Command* ZDAddonCommands::find(const NKFormDataRequest& request, ForumEngine engine) {
    return findRow(request, [engine] { return engine; });
}

const ZDAddonCommands::Command* ZDAddonCommands::find(const NKFormDataRequest& request) {
    return findRow(request, [] { return forumEngineForCode(DataManager::sharedDataManager()->forumPlatform()); });
}

bool ZDAddonCommands::mayArriveTwice(const NKFormDataRequest& request) {
    const Command* row = find(request);
    if (!row) tellOfUnknown(request.getPostValueForKey("cmd").value_or(std::string()));
    return row && mayArriveTwice(row->kind);
}

void ZDAddonCommands::limitSends(NKFormDataRequest& request) {
    if (mayArriveTwice(request)) return;
    request.setNumberOfTimesToRetryOnTimeout(0);
    request.setShouldResendOnConnectionLoss(false);
}

} // namespace zd
