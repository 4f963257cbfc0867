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

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace zd {

class NKHTTPRequest;

inline constexpr const char* SetCountsNotification = "setCounts";

class AddonReply {
public:
    static constexpr std::int64_t ForumPasswordCode = 54;
    static constexpr std::int64_t PrivateMessagesOffCode = 55;
    // The most elements a reply's lists may hold, all of them together
    // (JsonParser::setMaxElements): more than any list a person reads,
    // while a list of a million rows stays whole. A reply of more is
    // refused whole, as one over ZDFormDataRequest::MaxReplyBytes is, not
    // read into a tree of gigabytes nor cut short.
    static constexpr size_t MaxElements = 1'000'000;

    // Whether the text's lists hold more than MaxElements elements. It reads
    // no further than the element past the limit and builds nothing.
    static bool holdsTooManyElements(std::string_view text);

    // Reads the reply text, never past MaxElements list elements (a text of
    // more reads as no reply); nothing else happens.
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
    // {"pm_notices": ..., "sub_notices": ...} with the keys the reply has,
    // each read as a count (reply::count below); a null stays null.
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

// Reading what a reply holds. A reply is the forum's word, not ours: a row
// may be of any kind, a list may be anything but a list, a number any size
// or not a number at all. A screen reads a reply's lists and numbers through
// these, which bring each into what a screen can hold and show: a row that
// is not an object is skipped, a list that is not a list reads as empty, a
// field of the wrong kind reads as missing, and a count is a whole number a
// list can show. Strings and flags are read straight from the Value (its
// const readers never throw).
//
//   for (const Value& thread : reply::rows(data["threads"])) addRow(thread);
//   totalThreads_ = reply::count(data["total_threads"]);
//   label->setText(reply::countText(reply::count(user["posts"])));
namespace reply {

// The most a count holds: what a 32-bit count holds, so a total, a page
// number or a badge also fits the int a screen keeps it in.
inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// The objects of a list, in order; the list's other elements are skipped,
// and anything but a list has none.
Array rows(const Value& list);
// The elements of a list whatever their kind (a list of names or ids);
// anything but a list has none.
Array elements(const Value& list);

// A count: a whole number from 0 to kMaxCount. A fraction is cut off, below
// 0 reads as 0, above kMaxCount (an infinity included) as kMaxCount; a
// string reads as the number it starts with, as a number would ("1e400" is
// as large as 1e400); anything else, and NaN, reads as 0.
std::int64_t count(const Value& value);
// The same, or nothing when the value is missing or holds no number.
std::optional<std::int64_t> countIf(const Value& value);
// Counts added up (unread messages and subscriptions, a forum's and the
// next one's), never past kMaxCount.
std::int64_t sumOfCounts(std::int64_t a, std::int64_t b);
// A finite number (a rating, a share, an interval in seconds), or nothing
// when the value is missing, holds no number, or is NaN or infinite.
std::optional<double> number(const Value& value);

// The one way a count is shown: its decimal digits, brought into
// 0...kMaxCount first, so what a count can hold is what is shown.
std::string countText(std::int64_t count);
// A count that a forum sends as a number or as its own text ("1,234
// posts"): a number is shown as a count is, text as the forum wrote it.
std::string countOrText(const Value& value);
// The one way any other number is shown (a share, a rating): at most two
// decimals, no exponent, no trailing zeros ("33.33", "50", "0.5"), brought
// into -kMaxCount...kMaxCount first; NaN shows as "0".
std::string numberText(double number);

// The longest date text shown: a date and a time of day in any language,
// with room to spare.
inline constexpr size_t kMaxDateTextBytes = 64;
// A date the forum wrote for people ("Today, 14:05", "12 Mar 2024, 14:05",
// "Yesterday"), as written, its edge blanks trimmed; empty for one the
// client cannot read, which shows no date: a value that is no string (a
// number of seconds such as 253402300800 or -1e18 is no date a person
// reads, and its zone and range are anybody's guess), a text that is a
// number by itself ("253402300800", "-1e18", "NaN", "inf"), a text that is
// no date line (a line break or another control character, more than
// kMaxDateTextBytes), and a text with a run of more than four digits,
// which no day, month, year or time of day has: a date out of range, or a
// number in its place.
std::string dateText(const Value& value);

} // namespace reply

} // namespace zd
