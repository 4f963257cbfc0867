/*
 * Turns one event into request strings, one for each configured account. constructHitRequestPath
 * picks the query by the event's category, then appends the escaped cookie, the anonymise flag and
 * the build time. Custom variables become numbered groups: 8 for names, 9 for values, 11 for
 * scopes. A page view sends them as a parameter of their own, while an ordinary event joins them
 * to its category, action and label text.
 */
#include "analytics/ANHitBuilder.h"

#include "analytics/ANUtils.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIScreen.h"

namespace zd {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched
    // text, such as "'" to "'0", does not loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The parameters every kind of hit starts with.
std::string hitStart(const ANEvent& event) {
    return format("%s?anwv=%s&ann=%ld", kANHitPath, kANProtocolVersion, static_cast<long>(event.randomVal));
}

} // namespace

ANHitBuilder::Environment ANHitBuilder::Environment::current() {
    CGRect bounds = UIScreen::mainScreen()->bounds();
    return {static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height), ANUtils::systemLanguage(),
            ANUtils::systemCountry()};
}

ANHitBuilder::ANHitBuilder() : environment_(Environment::current()) {}

std::vector<std::string> ANHitBuilder::constructHitRequestPath(ANEvent& event,
                                                               const std::optional<ANReferrer>& referrer) const {
    // The cookie does not depend on the account, so it is built once and shared by all the hits.
    std::string cookie = getEscapedCookieString(event, referrer);
    std::vector<std::string> hits;
    hits.reserve(accountIDs_.size());
    for (const std::string& account : accountIDs_) {
        // The path builders read accountId from the event, so it must be set before any of them
        // runs. After the loop the event keeps the last account.
        event.accountId = account;
        std::string hit;
        if (event.category == kANPageviewEventCategory) hit = constructPageviewRequestPath(event);
        else if (event.category == kANTransactionEventCategory) hit = constructTransactionRequestPath(event);
        else if (event.category == kANItemEventCategory) hit = constructItemRequestPath(event);
        else hit = constructEventRequestPath(event);
        hit += "&ancc=" + cookie;
        if (event.anonymizeIp) hit += "&aip=1";
        // The time is left out when the event asks for the server's time.
        if (!event.useServerTime) hit += format("&anht=%lld", static_cast<long long>(ANUtils::currentTimeMillis()));
        hits.push_back(std::move(hit));
    }
    return hits;
}

std::string ANHitBuilder::constructPageviewRequestPath(const ANEvent& event) const {
    std::string path = hitStart(event) +
                       format("&ancs=UTF-8&ansr=%dx%d&ansc=24-bit&anul=%s-%s&anp=%s&anac=%s", environment_.screenWidth,
                              environment_.screenHeight, environment_.language.c_str(),
                              environment_.country.c_str(), ANUtils::urlEncodeString(event.action).c_str(),
                              event.accountId.c_str());
    // Zero means no ad hit id, so the parameter is left out.
    if (event.adHitId != 0) path += format("&anhid=%d", event.adHitId);
    if (std::string variables = customVariableParamsForEvent(event); !variables.empty()) path += "&ane=" + variables;
    return path;
}

std::string ANHitBuilder::constructEventRequestPath(const ANEvent& event) const {
    // Category "video", action "play", label "intro" and value 3 give "5(video*play*intro)(3)";
    // without label and value the text is "5(video*play)". Custom variable groups follow directly,
    // and the whole text is percent-encoded below.
    std::string text = "5(" + event.category + "*" + event.action;
    text += event.label ? "*" + *event.label + ")" : std::string(")");
    // Zero is a real value and is written as "(0)"; only negative values, such as the default -1,
    // are left out.
    if (event.value >= 0) text += format("(%d)", event.value);
    text += customVariableParamsForEvent(event);

    std::string path = hitStart(event) +
                       format("&ant=event&ane=%s&ancs=UTF-8&ansr=%dx%d&ansc=24-bit&anul=%s-%s&anac=%s",
                              ANUtils::urlEncodeString(text).c_str(), environment_.screenWidth,
                              environment_.screenHeight, environment_.language.c_str(),
                              environment_.country.c_str(), event.accountId.c_str());
    if (event.adHitId != 0) path += format("&anhid=%d", event.adHitId);
    return path;
}

std::string ANHitBuilder::constructTransactionRequestPath(const ANEvent& event) const {
    if (!event.transaction) return {};
    const ANTransaction& t = *event.transaction;
    // Parameters keep their place even when empty: a missing store name or a zero amount leaves
    // nothing after the equals sign.
    return hitStart(event) +
           format("&ant=tran&antid=%s&antst=%s&antto=%s&anttx=%s&antsp=%s&antci=&antrg=&antco=&anac=%s",
                  encodeString(t.orderID).c_str(), encodeString(t.storeName).c_str(),
                  encodeDouble(t.totalCost).c_str(), encodeDouble(t.totalTax).c_str(),
                  encodeDouble(t.shippingCost).c_str(), event.accountId.c_str());
}

std::string ANHitBuilder::constructItemRequestPath(const ANEvent& event) const {
    if (!event.item) return {};
    const ANItem& item = *event.item;
    return hitStart(event) + format("&ant=item&antid=%s&anipc=%s&anipn=%s&aniva=%s&anipr=%s&aniqt=%s&anac=%s",
                                    encodeString(item.orderID).c_str(), encodeString(item.itemSKU).c_str(),
                                    encodeString(item.itemName).c_str(), encodeString(item.itemCategory).c_str(),
                                    encodeDouble(item.itemPrice).c_str(), encodeInt(item.itemCount).c_str(),
                                    event.accountId.c_str());
}

std::string ANHitBuilder::getEscapedCookieString(const ANEvent& event, const std::optional<ANReferrer>& referrer) {
    // The first cookie carries the visitor id, the first, previous and current session times, and
    // the visit count, in that order. The event's session fields must be filled before this, or -1
    // is written for them.
    std::string cookie = format("__ana=%d.%d.%d.%d.%d.%d;", 1, event.visitorId, event.timestampFirst,
                                event.timestampPrevious, event.timestampCurrent, event.visits);
    if (referrer)
        cookie += format("+__anz=%d.%d.%d.%d.%s;", 1, referrer->timestamp, referrer->visit, referrer->index,
                         referrer->referrer.c_str());
    return ANUtils::urlEncodeString(cookie);
}

std::string ANHitBuilder::customVariableParamsForEvent(const ANEvent& event) {
    // The store may attach a buffer with no variables in it, so an empty buffer is treated like a
    // missing one.
    if (!event.customVariableBuffer || !event.customVariableBuffer->hasCustomVariables()) return {};
    const ANCustomVariableBuffer& variables = *event.customVariableBuffer;
    return x10ProjectForProjectNumber(8, variables) + x10ProjectForProjectNumber(9, variables) +
           x10ProjectForProjectNumber(11, variables);
}

// Writes one group as "slot!datum" entries joined by "*", skipping empty slots. Name "a" in slot 1
// and "b" in slot 3 give "8(1!a*3!b)" for project 8; with scopes 3 and 1, project 11 gives
// "11(1!3*3!1)".
std::string ANHitBuilder::x10ProjectForProjectNumber(int project, const ANCustomVariableBuffer& variables) {
    std::string text = std::to_string(project) + "(";
    bool first = true;
    for (int index = 1; index <= kANMaxCustomVariables; ++index) {
        const ANCustomVariable* variable = variables.customVariableAt(index);
        if (!variable) continue;
        if (!first) text += "*";
        first = false;
        std::string datum;
        if (project == 11) {
            datum = std::to_string(variable->scope);
        } else {
            datum = ANUtils::urlEncodeString(project == 8 ? variable->name : variable->value);
            // Escaping keeps a name or value from containing the group's own separators. Scopes
            // are plain numbers and need none.
            x10Escape(datum);
        }
        text += std::to_string(index) + "!" + datum;
    }
    return text + ")";
}

// Escapes the four characters that have a meaning in the group syntax. "a'b)*" becomes "a'0b)*",
// then "a'0b'1*", then "a'0b'1'2".
void ANHitBuilder::x10Escape(std::string& text) {
    // The apostrophe goes first, so the escapes are not escaped again.
    replaceAll(text, "'", "'0");
    replaceAll(text, ")", "'1");
    replaceAll(text, "*", "'2");
    replaceAll(text, "!", "'3");
}

// A missing text and an empty text both give an empty parameter.
std::string ANHitBuilder::encodeString(const std::optional<std::string>& text) {
    return text ? ANUtils::urlEncodeString(*text) : std::string();
}

std::string ANHitBuilder::encodeInt(int value) { return value == 0 ? std::string() : std::to_string(value); }

// "%lf" writes six decimals, so 1.5 becomes "1.500000"; zero becomes an empty parameter.
std::string ANHitBuilder::encodeDouble(double value) { return value == 0.0 ? std::string() : format("%lf", value); }

} // namespace zd
