// Facts about the demo forum's seeded content that tests and demos rely on.
//
// The seed gives the site fixed ids, so a test can open the long thread,
// the poll or the password-protected forum without searching for them.
// Every seeded member has DemoForum::Options::memberPassword.
#pragma once

namespace zd::demo_seed {

// The member a demo or test logs in as: has private messages (two unread),
// conversations, subscriptions and a thread of its own.
inline constexpr const char* MemberName = "demo";
// A moderator and administrator.
inline constexpr const char* ModeratorName = "marlow";
// The push account at the central service (verified).
inline constexpr const char* PushAccountName = "demo";

// The forum itself, as the directory of the central service lists it.
inline constexpr int DirectoryForumID = 1;
inline constexpr const char* ForumName = "Harbourlight Makers";

inline constexpr int AnnouncementsForumID = 2;
inline constexpr int WoodworkingForumID = 5; // sub-forums, a sticky, an announcement, three pages of threads
inline constexpr int HandToolsForumID = 6;
inline constexpr int ProtectedForumID = 12;  // code 54 until its password is given
inline constexpr int LinkForumID = 13;       // a forum row that is a web link

inline constexpr int LongThreadID = 105;     // 38 posts: quotes, images, links, smilies
inline constexpr int PollThreadID = 130;     // single-choice poll the demo member has not voted in
inline constexpr int MemberThreadID = 136;   // started by the demo member
inline constexpr int ProtectedThreadID = 138;

// The thread view's content.
inline constexpr int ShowAndTellForumID = 9;
inline constexpr int BenchThreadID = 150;    // 500 varied posts, for paging through
inline constexpr int BenchThreadPosts = 500;
inline constexpr int ArticleID = 1;          // a news article without comments
inline constexpr int ArticleThreadID = 151;
inline constexpr int VideoArticleID = 2;     // "video" template, with comments
inline constexpr int VideoArticleThreadID = 152;
inline constexpr int VideoArticleComments = 4;
// The poll screen's polls (detail/PollCommands.cpp), beside PollThreadID:
// a multiple-choice poll of 10 votes ("Yes" 4, "No" 1, "Only at a weekend"
// 5), twelve options that all have votes, three options without any, and
// three options of 1, 1 and 2 votes.
inline constexpr int MultiplePollThreadID = 170;
inline constexpr int TwelveOptionPollThreadID = 171;
inline constexpr int EmptyPollThreadID = 172;
inline constexpr int SmallPollThreadID = 173;
// The directory forum whose old add-on sends poll options without
// "optionid", "votes" as decimal text and whole percentages, and takes
// votes by the options' 1-based row numbers.
inline constexpr const char* OldPollSiteKey = "patchwork";
// The directory forum whose threads take votes ("digg_topic", "show_diggs");
// the long thread has 3 votes, the member thread 1 (the demo member's).
inline constexpr const char* VotingSiteKey = "seedling-exchange";
// The directory forum with the newest add-on: posts say "deleted" (the
// long thread's 3rd post, with a reason, and its 5th), "canlike", "likes",
// "likestext" and "zd_images" (every other picture without "tmb").
inline constexpr const char* NewestAddonSiteKey = "tidewater";
// The directory forum where the demo member has more unread private
// messages than elsewhere: its replies count SiteUnreadMessages more.
inline constexpr const char* SiteUnreadKey = "kiln-and-wheel";
inline constexpr int SiteUnreadMessages = 3;

} // namespace zd::demo_seed
