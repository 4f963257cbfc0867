// AddonReply: the reply envelope of the forum add-on and the central service.
//
// Every reply is one JSON object: "success", then either the command's
// "data" or a "message" with an optional "code" (54: the forum wants a
// password; 55: private messages are off), plus the shared keys "ads",
// "pm_notices" and "sub_notices". parse() only reads; what a screen does
// with a reply (the Parse Error report, the refusal's alert, passing the
// shared keys on) is ZDAddonRequests' convention.
//
//   AddonReply reply = AddonReply::parse(request);
//   if (reply.succeeded()) showThreads(reply.data());
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class NKHTTPRequest;

inline constexpr const char* SetCountsNotification = "setCounts";

class AddonReply {
public:
    static constexpr std::int64_t ForumPasswordCode = 54;
    static constexpr std::int64_t PrivateMessagesOffCode = 55;

    // Reads the reply text; nothing else happens.
    static AddonReply parse(const NKHTTPRequest& request);
    static AddonReply parse(std::string_view text);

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
