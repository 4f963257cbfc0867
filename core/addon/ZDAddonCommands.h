// ZDAddonCommands: every command the program sends to a forum's add-on or to
// the central service, what kind of command it is, and so how often it may
// go out without a reply.
//
// A reply can be lost after the far side has carried the command out, and
// the transport, the time-out and the request helper each send a command
// again when no reply came. That is right for a command whose second
// arrival changes nothing: a read, a sign-in, a state set by name ("mark
// read", "lock", "logout"); each keeps every send its request allows. A
// command whose second arrival would do its work twice or undo it (a post,
// a like, a deletion, a vote...) goes once, whatever sends it: a loss is
// told, and sending it again is the person's choice.
//
// The table is looked up by the request's "cmd" and, where one command
// does different things, by one of its fields ("do" of "moderation",
// "create" of "push") and by the forum's engine (vBulletin's "stick"
// flips). ZDAddonRequests applies it to every request it sends; a sender
// that starts a request by itself calls limitSends() first. A command the
// table does not know goes once.
//
//   ZDAddonCommands::limitSends(*request);   // before startAsynchronous()
#pragma once

#include "core/state/EngineDetection.h"

#include <span>
#include <string_view>

namespace zd {

class NKFormDataRequest;

class ZDAddonCommands {
public:
    enum class Kind {
        Reads,
        SignsIn,
        SetsState, // sets a state by name: the same state again
        Creates,
        Edits,
        Toggles,
        Deletes,
        Moves,
        Bans,
        Votes,
        Registers,
        Uploads,
    };

    // Which engines a row is for. A row for vBulletin also holds while the
    // forum's engine is not known: its command is then taken for the one
    // that does more harm sent twice.
    enum class Engines { Any, VBulletin };

    struct Command {
        std::string_view command; // the "cmd" field
        // A field that tells this row from the command's other rows, and
        // its value ("*": any value, the field is there). Empty: none.
        std::string_view field;
        std::string_view value;
        Engines engines;
        Kind kind;
        std::string_view reason;
    };

    // Sends of a command that may arrive twice: as many as an add-on
    // request allows (the first and the two retries after a time-out; the
    // silent resend of a lost connection is one of them).
    static const int RepeatableAttempts;

    // Every row, in the order they are matched: a command's rows with a
    // field first, its row without one last.
    static std::span<const Command> table();
    static std::string_view nameOf(Kind kind);
    // Sends in all without a reply: RepeatableAttempts, or 1.
    static int attemptsOf(Kind kind);
    static bool mayArriveTwice(Kind kind) { return attemptsOf(kind) > 1; }

    // The row of the request's command and fields on a forum of the
    // engine; null for a command the table does not know.
    static const Command* find(const NKFormDataRequest& request, ForumEngine engine);
    // The same on the current forum's engine (the data manager's).
    static const Command* find(const NKFormDataRequest& request);
    // Whether the request may reach the far side more than once; an
    // unknown command may not.
    static bool mayArriveTwice(const NKFormDataRequest& request);

    // A request whose command must go once is made so: no retry after a
    // time-out, no resend of a lost connection, at the transport or above.
    // Any other request keeps what it has. Call before it starts.
    static void limitSends(NKFormDataRequest& request);
};

} // namespace zd
