// SNSettings: where the social network lives.
//
// The dialog site, the REST and graph API hosts and the login host are
// settings rather than built-in names, so that tests and `make run` can
// point them at the demo forum's stand-in. Each is a base address with its
// scheme ("https://dialogs.example", "http://127.0.0.1:8080/social"); the
// session appends "/dialog/<action>", "/method/<name>" or the graph path.
// All are empty by default: with no dialog site there is no sharing (the
// app makes no session), and a request to an empty host fails at once.
// Main thread only.
#pragma once

#include <string>

namespace zd {

struct SNSettings {
    std::string dialogBaseURL;
    std::string restBaseURL;
    std::string graphBaseURL;
    // Only its cookies matter: they are deleted at logout.
    std::string loginHostURL;

    bool dialogsConfigured() const { return !dialogBaseURL.empty(); }

    static SNSettings& shared();
};

} // namespace zd
