// The forum's own web pages, as its site shows them to a browser: a
// thread's page (its title and posts), a forum's (its title and threads)
// and a forum's announcements, at the addresses each engine uses. The
// program opens them from a thread's title row in its in-app browser.
//
//   vBulletin  showthread.php?t=N (?p=POST), forumdisplay.php?f=N,
//              announcement.php?f=N
//   phpBB      viewtopic.php?t=N (?p=POST), viewforum.php?f=N
//   MyBB       showthread.php?tid=N, forumdisplay.php?fid=N
//   XenForo    threads/N/, posts/N/, forums/N/
//   IP.Board   index.php?/topic/N-/, index.php?/forum/N-/
//
// Each site also has its engine's registration page (vBulletin
// register.php, phpBB ucp.php?mode=register, XenForo index.php?register,
// MyBB member.php?action=register, IP.Board
// index.php?app=core&module=global&section=register), which the program
// opens where the forum does not register members in the program: the
// rules and a form, which, sent back, creates the member as the add-on's
// "register" does.
//
// An address of another engine, or of nothing the forum has, answers 404
// with a page saying so; a forum behind a password or a members-only site
// answers 403 with the forum's message, never the content.
#pragma once

#include "tools/demo-forum/detail/Addon.h"

#include <string>
#include <string_view>

namespace zd::demo {

struct SitePage {
    int status = 200;
    std::string html;
};

// `path` follows the site's base path; `query` is the raw text after "?";
// the context's form holds a sent form's fields.
SitePage sitePage(Context& ctx, std::string_view path, std::string_view query);

// The registration page, or, for a sent form, what became of it
// (detail/AccountCommands.cpp).
SitePage registrationPage(Context& ctx);

// A whole page of the site's look around the body.
std::string webPage(const std::string& title, const std::string& body);

// The forum's page at the site, by engine (threadLink's sibling).
std::string forumLink(const Context& ctx, std::int64_t forumID);

} // namespace zd::demo
