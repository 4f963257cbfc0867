// Creates the demo forum's tables and fills them from SeedContent.
#pragma once

#include "tools/demo-forum/detail/Sqlite.h"

#include <ctime>
#include <string>

namespace zd::demo {

// Bumped whenever the tables change; an older file is seeded anew.
constexpr int SchemaVersion = 7;

struct SeedSecrets {
    std::string memberPassword; // every member and the push account
    std::string forumPassword;  // the protected forum
};

// The schema version of an open file, 0 when it has none.
int schemaVersion(Database& db);
// Drops whatever is there and writes a fresh forum, as of now.
void seedDatabase(Database& db, const SeedSecrets& secrets, std::time_t now);
// The thread view's tables and content (ThreadCommands.cpp), inside the
// seed's transaction.
void seedThreadContent(Database& db, std::time_t now);
// The poll screen's polls and their threads (PollCommands.cpp).
void seedPolls(Database& db, std::time_t now);

} // namespace zd::demo
