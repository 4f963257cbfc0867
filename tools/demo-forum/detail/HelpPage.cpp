/*
 * Builds the help page as one HTML string from the query's parameters. Each value is looked up
 * with an empty default and escaped before it joins the fixed markup, so a missing parameter
 * leaves a gap in the text and not an error.
 */
#include "tools/demo-forum/detail/HelpPage.h"

namespace zd::demo {

namespace {

// Works character by character, so the ampersands it writes are not escaped again. Single quotes
// pass unchanged: use the result in text or double-quoted attributes only.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Uses find because the map is const and operator[] would insert missing keys.
std::string value(const std::map<std::string, std::string, std::less<>>& query, const char* key) {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

} // namespace

std::string helpPageHTML(const std::map<std::string, std::string, std::less<>>& query) {
    std::string version = value(query, "bs"), forum = value(query, "b");
    // No forum id, or "0", gives the plain heading "Zendrel Help"; "12" gives "Zendrel for forum
    // 12 Help". The id is escaped here, so edition goes into the page as it is.
    std::string edition = forum.empty() || forum == "0" ? "Zendrel" : "Zendrel for forum " + escaped(forum);
    return "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>Zendrel Help</title><style>body{font-family:sans-serif;margin:12px}h2{color:#2a4d7a}</style>"
           "</head><body><h1>" + edition + " Help</h1>"
           "<p id=\"version\">Version " + escaped(version) + " (" + escaped(value(query, "bv")) + "), " +
           escaped(value(query, "l")) + "</p>"
           "<h2>Getting Started</h2><p>Add a forum from the directory, then tap its icon on the Home Page.</p>"
           "<h2>Logging In</h2><p>Use the name and password you have on the forum's own site. "
           "No account yet? Tap Register on the forum's list.</p>"
           "<h2 id=\"push\">Push</h2><p>Push notifications need a free Zendrel push account, which is not your "
           "forum login. Create one under Settings, Notification Settings, then confirm it from the e-mail you "
           "receive. Each favourite forum you are logged in to then tells your phone of new private messages and "
           "of new posts in threads you follow.</p></body></html>";
}

} // namespace zd::demo
