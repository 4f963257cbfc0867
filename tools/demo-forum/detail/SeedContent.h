// The demo forum's content: members, forums, threads, messages, a poll and
// the central service's directory. All text is original to this project.
//
// Times are given as minutes before the moment of seeding, so a fresh file
// always has today's and yesterday's posts.
#pragma once

#include <string>
#include <vector>

namespace zd::demo {

struct SeedUser {
    int id;
    std::string name, title;
    int joinedDaysAgo;
    std::string signature;
    bool moderator;
    int activeMinutesAgo;
};

struct SeedForum {
    int id, parent; // parent 0: top level
    std::string name, description;
    bool category = false;
    std::string link;
    bool passwordProtected = false;
};

struct SeedPost {
    int user;
    int minutesAgo;
    std::string body;
};

struct SeedThread {
    int id, forum;
    std::string title, prefix;
    bool sticky = false;
    std::vector<SeedPost> posts;
};

struct SeedAnnouncement {
    int forum, user, minutesAgo;
    std::string title, body;
};

struct SeedPoll {
    int thread;
    std::string question;
    bool multiple;
    std::vector<std::string> options;
    std::vector<std::pair<int, int>> votes; // (user, option index)
};

struct SeedMessage {
    int from;
    std::vector<int> to;
    int minutesAgo;
    std::string title, body;
    bool unread; // for every recipient
};

struct SeedConversation {
    std::string title;
    std::vector<int> members; // the first started it
    std::vector<SeedPost> messages;
    // For each member, how many messages it has read.
    std::vector<int> read;
};

struct SeedDirectoryCategory {
    int id, parent;
    std::string name, description;
};

struct SeedDirectoryForum {
    int category;
    std::string name, description;
    std::string key; // "" is this server's own forum; otherwise served under /sites/<key>
    std::string engine, version;
    int daysListed, opens;
};

struct SeedRead {
    int user, thread;
    int postsRead; // from the start of the thread; -1 = all
};

struct SeedContent {
    std::vector<SeedUser> users;
    std::vector<SeedForum> forums;
    std::vector<SeedThread> threads;
    std::vector<SeedAnnouncement> announcements;
    std::vector<SeedPoll> polls;
    std::vector<SeedMessage> messages;
    std::vector<SeedConversation> conversations;
    std::vector<std::pair<int, int>> subscriptions; // (user, thread)
    std::vector<SeedRead> reads;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<SeedDirectoryCategory> directoryCategories;
    std::vector<SeedDirectoryForum> directoryForums;
};

const SeedContent& seedContent();

} // namespace zd::demo
