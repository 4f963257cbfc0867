// AddonReply: the reply envelope of the forum add-on and the central service.
//
// Every reply is one JSON object: "success", then either the command's
// "data" or a "message" with an optional "code" (54: the forum wants a
// password; 55: private messages are off), plus the shared keys "ads",
// "pm_notices" and "sub_notices". parse() only reads; handle() is the
// convention every screen's requestFinished follows: a reply that is not
// JSON shows the Parse Error alert, a failure logs out, asks for the forum
// password or shows its message, and a success passes on "ads" and the
// unread counts ("setCounts") before the screen reads data().
//
//   AddonReply reply = AddonReply::handle(request, {.passwordRequired = [this] { askForPassword(); }});
//   if (reply.succeeded()) showThreads(reply.data());
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zd {

class NKHTTPRequest;
class UIAlertViewDelegate;

inline constexpr const char* SetCountsNotification = "setCounts";

// What a screen does beyond the common steps; all optional.
struct AddonReplyHandlers {
    // Set for a command that logs out: its failure ends with this
    // instead of an alert.
    std::function<void()> logout = {};
    // Code 54: ask for the forum's password. Without it the message shows.
    std::function<void()> passwordRequired = {};
    // Told when the Parse Error alert is dismissed.
    std::weak_ptr<UIAlertViewDelegate> reportDelegate = {};
};

class AddonReply {
public:
    static constexpr std::int64_t ForumPasswordCode = 54;
    static constexpr std::int64_t PrivateMessagesOffCode = 55;

    using Handlers = AddonReplyHandlers;

    // Reads the reply text; nothing else happens.
    static AddonReply parse(const NKHTTPRequest& request);
    static AddonReply parse(std::string_view text);
    // Reads the reply and follows the convention above.
    static AddonReply handle(const NKHTTPRequest& request, const Handlers& handlers = {});

    // The reply was a JSON object.
    bool isParsed() const { return envelope_.isDictionary(); }
    bool succeeded() const { return isParsed() && envelope_["success"].boolValue(); }
    // 0 when the reply has none.
    std::int64_t code() const { return envelope_["code"].integerValue(); }
    std::string message() const { return std::string(envelope_["message"].string()); }
    const Value& data() const { return envelope_["data"]; }
    const Value& envelope() const { return envelope_; }
    // {"pm_notices": ..., "sub_notices": ...} with the keys the reply has.
    Value counts() const;
    // What every successful reply passes on: "ads" to the data manager and
    // the counts as "setCounts".
    void passOnSharedKeys() const;

private:
    explicit AddonReply(Value envelope) : envelope_(std::move(envelope)) {}

    Value envelope_;
};

// The alert titled "Error" with the text and an "OK" button.
void showErrorAlert(const std::string& message);

} // namespace zd
