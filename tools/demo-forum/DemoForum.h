// DemoForum: a forum site and the makers' central service on one loopback port.
//
// It answers the forum add-on protocol at "/zendrel/request.php" (form posts
// with "cmd", JSON replies in the shared envelope) from a seeded SQLite forum
// of original content, and the central service's commands at
// "/central/zendrel/request.php" with forum icons at "/central/icon.php". The
// forum directory lists more forums under "/sites/<name>/", served from the
// same content but each reporting its own engine and add-on version and
// login settings (one admits members only). Plain pages for the in-app
// browser are under "/pages/" (welcome, rules, tablet).
//
// Tests start one in-process on an ephemeral port (start(0), then port()),
// point the client at baseURL() and centralURL(), and may switch on a
// failure (a reply that is not JSON, a dropped connection, a reply lost
// after the command was carried out, slowness) with
// setFailure(). The zendrel-demo-forum executable is a thin wrapper.
//
// Beside it, on a port of its own (collectorPort()), runs an analytics
// collector that acknowledges hits and keeps them; the forum's page
// "/collector" shows what it received. The login reply names the analytics
// account "ana" (Options::analyticsAccount).
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class DemoForum {
public:
    struct Options {
        // The SQLite file; created and seeded when missing. Empty: a file
        // under the user's cache folder (see defaultDatabasePath()).
        std::string databasePath;
        // Throw away an existing file and seed a new one.
        bool reseed = false;
        // Forum engine code reported as "p" ("vb36" ... "vb41", "phpbb30",
        // "xen10", "mybb16", "ipb3") and add-on version reported as "v".
        std::string engine = "vb41";
        std::string addonVersion = "1.7.0";
        // Password of every seeded member and of the seeded push account;
        // only read when a new file is seeded, and stored hashed.
        std::string memberPassword = "harbour-demo";
        // Password of the seeded password-protected forum (code 54).
        std::string forumPassword = "back-room";
        // Guests must log in before anything else (login answers
        // "requires_authentication").
        bool membersOnly = false;
        // Private messages answer code 55 (turned off for the user).
        bool privateMessagesOff = false;
        // The "ads" value of every reply.
        int ads = 0;
        // Serve the test-only control path "/demo-control" (form fields
        // "cmd" = "fail" with "kind", "scope", "count", "delay_ms";
        // "cmd" = "held"; "cmd" = "move_forum" with "id" and "url";
        // "cmd" = "reports"; or
        // "cmd" = "refuse" with "command" = "delete_attachment", which makes
        // the next deletion fail).
        bool controlPath = false;
        // Log each request's path and command (never its other fields).
        bool logRequests = false;
        // A connection waiting for its (next) request is closed after
        // idleSeconds; a request must arrive whole, head and body, within
        // requestSeconds of its first byte, however slowly it trickles in.
        int idleSeconds = 5;
        int requestSeconds = 10;
        // Connections served at once; past it, the one waiting longest for
        // its next request is closed to make room.
        size_t mostConnections = 2048;
        // Request bodies held at once across connections; past it a
        // request is refused with 503.
        size_t bodyBudgetBytes = 64 * 1024 * 1024;
        // The analytics account the login reply names as "ana"; empty: none.
        std::string analyticsAccount = "ZA-1042-1";
        // The ad publisher id the login reply names as "adpub"; empty: none.
        std::string adPublisher;
    };

    enum class FailureKind {
        None,
        NotJSON,        // an HTML error page with status 200
        DropConnection, // the socket closes before any byte of the reply
        DropReply,      // the command is carried out, then the socket closes
                        // before any byte of its reply: a reply lost on the way
        Slow,           // the normal reply, after delayMs or once releaseSlowReplies()
    };
    enum class FailureScope { Everything, Forum, Central };
    struct Failure {
        FailureKind kind = FailureKind::None;
        FailureScope scope = FailureScope::Everything;
        // The next count requests in scope fail; 0 = every request until changed.
        int count = 0;
        int delayMs = 3000;
    };

    // How the analytics collector answers the hit requests it receives.
    enum class CollectorReply {
        Acknowledge,        // 200 with a GIF, the connection kept alive
        HTTP10,             // an HTTP/1.0 200, then the connection closes
        ConnectionClose,    // a 200 with "Connection: close", then it closes
        ServiceUnavailable, // 503
        Silence,            // nothing, ever, on that connection
        Trickle,            // the 200, written a few bytes at a time
    };
    // One hit request the collector received: "GET" with the query of the
    // address, or "POST" with the body; the status it answered (0: none).
    struct CollectorHit {
        int connection = 0; // numbered from 1 in order of arrival
        std::string method, path, query, userAgent, host;
        int status = 0;
    };

    // One "report_unparsable" the central service received.
    struct Report {
        std::string url, postData, response, version, appName;
    };
    // One picture "upload_attachment" keeps; threadID 0 for a new thread.
    struct Attachment {
        std::int64_t id = 0, forumID = 0, threadID = 0, postStartTime = 0;
        std::string member, fileName;
        size_t size = 0;
    };
    // One device the central service's "push" registered for an account.
    struct PushDevice {
        std::string accountName, token;
        bool active = false;
        int notices = 0; // the unread total the last "push" reported
    };

    static std::string defaultDatabasePath();
    // The engine codes the add-on may report.
    static bool isKnownEngine(const std::string& code);

    DemoForum();
    explicit DemoForum(Options options);
    DemoForum(const DemoForum&) = delete;
    DemoForum& operator=(const DemoForum&) = delete;
    ~DemoForum(); // stops

    // Opens (or seeds) the database and starts serving on 127.0.0.1:port,
    // port 0 choosing a free one. Returns the error when it could not.
    std::optional<Error> start(int port = 0);
    // Stops serving and waits for running requests; safe to call twice.
    void stop();
    bool isRunning() const;

    // The port being served, 0 before start.
    int port() const;
    // Bytes of request bodies the server holds now, across connections.
    size_t bodyBytesHeld() const;
    // "http://127.0.0.1:PORT": the forum address the client keeps.
    std::string baseURL() const;
    // "http://127.0.0.1:PORT/central": the central service's base address.
    std::string centralURL() const;
    // The social network stand-in's dialogs and API: "<baseURL>/social".
    std::string socialBaseURL() const;
    // Its login host, "http://localhost:PORT/social/login": the same server
    // under the loopback's other name, because a logout deletes every
    // cookie of the login host, and the forum's own must not go with them.
    std::string socialLoginHostURL() const;

    void setFailure(const Failure& failure);
    // Lets every slow reply held now go at once; a test holds a reply with
    // a long delay and lets it go when it has seen what it waits for.
    void releaseSlowReplies();
    // How many slow replies are held now.
    int slowRepliesHeld() const;

    // The analytics collector's port on 127.0.0.1, 0 before start.
    int collectorPort() const;
    // The next count hit requests are answered so (0: every one until
    // changed); then the collector acknowledges again.
    void setCollectorReply(CollectorReply reply, int count = 0);
    std::vector<CollectorHit> collectorHits() const;
    void clearCollectorHits();
    std::vector<Report> reports() const;
    // The directory lists the forum at forumURL from now on (empty: at its
    // own address again), as a forum that moved to another host.
    void moveDirectoryForum(int forumID, const std::string& forumURL);
    // The fields of the latest add-on requests (at most 100), oldest first,
    // every password or token "(removed)"; a directory site's requests
    // carry its key as "(site)". The control path's "requests" answers the same.
    std::vector<Value> requests() const;
    // The ad server beside the forum (under "/adk/"): how often each of its
    // addresses was asked for ("script", "script:304", "ad", "track:1"...)
    // and the queries of its ad page requests, oldest first.
    std::map<std::string, int> adServerHits() const;
    std::vector<Dictionary> adServerRequests() const;
    void clearAdServer();
    std::vector<PushDevice> pushDevices() const;
    // The push account names logins linked to members of a site ("" for
    // the forum's own site, else a directory site's key).
    std::vector<std::string> linkedPushNames(const std::string& siteKey = {}) const;
    std::vector<Attachment> attachments() const;
    // The next "delete_attachment" fails with a message.
    void refuseNextAttachmentDeletion();
    // The next "upload_attachment" keeps nothing and answers success
    // without "attachmentid".
    void answerNextUploadWithoutID();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zd
