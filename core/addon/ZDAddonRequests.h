// ZDAddonRequests: the add-on requests one screen has in flight, and the one
// way their replies are handled.
//
// A screen keeps one of these and sends every command through it: send()
// makes a ZDFormDataRequest for the current forum with the screen's mode,
// "cmd" first and then the command's fields, keeps it in the in-flight list
// and starts it. Each reply is handled in its own request's mode: the
// request leaves the list, the loading view goes, then a reply that is not
// JSON shows the Parse Error report, a refusal goes to the screen
// (addonReplyRefused, e.g. code 54) or shows its "message" in an "Error"
// alert, and a success passes "ads" and the unread counts ("setCounts") on
// before the screen reads it in addonReplySucceeded. How often a command
// may reach the far side is ZDAddonCommands' to say, by its "cmd", never
// the screen's: one whose second arrival changes nothing is sent again
// once, silently, after a connection failure, unless the transport already
// sent it as often as the request allows (at most three times in all, as a
// time-out's two retries do); any other goes once. Every other failure
// shows "Connection error: ...". After a final failure or a reply that is
// not JSON, a screen that shows a failed load (UIContentLoadFailureDisplay)
// is told of it, with a way to send the request again when its command may
// arrive twice. At each of these steps the screen may take over (its own
// alert, one that offers "Retry").
//
// A screen that keeps two things apart (a list that one new request
// replaces, a post that must not be cancelled with it) keeps one of these
// for each: each cancels only its own requests.
//
// Only the owner keeps this object (the requests hold it weakly). When the
// owner goes, so does this object, and its requests lose their delegate:
// no reply reaches a screen that has gone. A request already sent still
// reaches the forum; cancel() stops one whose answer is no longer wanted.
//
//   requests_->send(LoadPage, "get_thread", {{"threadid", id}, {"page", "2"}}, {.showLoading = true});
//   void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override {
//       if (request.mode() == LoadPage) showPage(reply.data());
//   }
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class AddonReply;

// What a screen hears of its add-on requests. Only the success is required.
class ZDAddonRequestsDelegate {
public:
    virtual ~ZDAddonRequestsDelegate() = default;

    // "success" true, after "ads" and "setCounts"; dispatch on
    // request.mode() and ignore a mode you do not know.
    virtual void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) = 0;
    // "success" false. Answer true when the screen has dealt with it (the
    // forum-password prompt of code 54, a logout); false shows the reply's
    // "message" in an "Error" alert.
    virtual bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) {
        (void)request;
        (void)reply;
        return false;
    }
    // A reply that is not JSON. Answer true when the screen shows the Parse
    // Error report itself (with a delegate that hears its dismissal); false
    // shows it here.
    virtual bool addonReplyUnreadable(ZDFormDataRequest& request) {
        (void)request;
        return false;
    }
    // After the convention showed an alert for the request: Parse Error,
    // the refusal's message or "Connection error: ...". A screen with an
    // open composer lets the user send again here.
    virtual void addonRequestEndedWithAlert(ZDFormDataRequest& request) { (void)request; }
    // A request that failed and will not be sent again, before the
    // convention shows "Connection error: ...". Answer true when the screen
    // tells of the failure itself (an alert that offers to send again).
    virtual bool addonRequestFailed(ZDFormDataRequest& request) {
        (void)request;
        return false;
    }
    // The loading view on or off.
    virtual void addonShowLoading(bool show) { (void)show; }
};

// How a request is sent.
struct ZDAddonSendOptions {
    // Put the loading view up before the request starts.
    bool showLoading = false;
    // Pass "ads" and the unread counts of a successful reply on. Off for a
    // reply that speaks for no open forum (the directory, another forum
    // polled for its counts): its counts would wipe the open forum's.
    bool passOnSharedKeys = true;
};

class ZDAddonRequests : public Object, public NKHTTPRequestDelegate {
public:
    using Options = ZDAddonSendOptions;

    // Made by the owner for itself, e.g. make<ZDAddonRequests>(*this) in
    // its constructor. An owner that is a shared Object is held while one
    // of its callbacks runs, so it may let go of itself there.
    explicit ZDAddonRequests(ZDAddonRequestsDelegate& owner);
    ~ZDAddonRequests() override;

    // A request for the current forum's add-on with the mode, "cmd" and the
    // fields in that order, not started; null when no forum is current.
    static Ref<ZDFormDataRequest> makeRequest(int mode, std::string_view cmd,
                                              std::initializer_list<NKFormValuePart> fields = {});
    // The same for the central service (the forum directory, push
    // accounts); never null.
    static Ref<ZDFormDataRequest> makeCentralRequest(int mode, std::string_view cmd,
                                                     std::initializer_list<NKFormValuePart> fields = {});

    // makeRequest() and start(); null when no forum is current.
    Ref<ZDFormDataRequest> send(int mode, std::string_view cmd, std::initializer_list<NKFormValuePart> fields = {},
                                Options options = {});
    // Keeps the request in flight with this object as its delegate and
    // starts it (an upload with a file field, a longer time-out...).
    void start(const Ref<ZDFormDataRequest>& request, Options options = {});
    // Keeps the request in flight as start() does but leaves starting it to
    // the caller: a queue that runs a group of requests and tells when all
    // have ended. The queue's run is the request's only one: it is not sent
    // again here, where it would outlive the queue.
    void add(const Ref<ZDFormDataRequest>& request, Options options = {});

    // Cancels the requests in flight of that mode; they are heard no more.
    void cancel(int mode);
    // Cancels every request in flight.
    void cancelAll();
    // Drops every request in flight without cancelling it: a command
    // already sent still reaches the forum, but its reply is heard no more.
    void dropAll();

    std::vector<Ref<ZDFormDataRequest>> inFlight() const;
    bool isLoading(int mode) const;
    bool isLoading() const { return !entries_.empty(); }

    // NKHTTPRequestDelegate
    void requestFinished(NKHTTPRequest& request) override;
    void requestFailed(NKHTTPRequest& request) override;

private:
    struct Entry {
        Ref<ZDFormDataRequest> request;
        Options options;
        // The command may reach the far side twice (ZDAddonCommands).
        bool mayArriveTwice = false;
        // Sent again here after a lost connection; not when a queue runs it.
        bool resendsHere = false;
    };

    void track(const Ref<ZDFormDataRequest>& request, Options options, bool resendsHere);
    // Tells a screen left without its content (UIContentLoadFailureDisplay)
    // why, with a way to send the request again.
    void offerToLoadAgain(const Entry& entry, Error error, std::string sentence);

    // Takes the request out of the list; false when it was not in it.
    bool remove(const NKHTTPRequest& request, Entry* removed = nullptr);
    // The owner when it is a shared Object, to hold while a callback runs.
    Ref<Object> holdOwner() const;

    ZDAddonRequestsDelegate& owner_;
    std::vector<Entry> entries_;
    // The mode of the load whose failure the owner shows, until it succeeds.
    std::optional<int> failedMode_;
};

} // namespace zd
