// Facts about the demo forum's seeded subscriptions, favourite-forum data,
// news sections and guide forum that tests and demos rely on.
#pragma once

namespace zd::demo_seed {

// The member with eleven subscribed threads of seven forums, listed in
// this order (thread ids).
inline constexpr const char* ElevenSubscriptionsMember = "fennimore";
inline constexpr int ElevenSubscriptions[] = {101, 102, 103, 104, 105, 106, 131, 132, 133, 134, 137};
// The member whose three subscriptions list the forums A, B, A
// (Woodworking, Show and Tell, Woodworking).
inline constexpr const char* ForumsABAMember = "quill";
// The demo member has read every post of Finishes and Glues: its favourite
// row says "new" false.
inline constexpr int AllReadForumID = 7;

// News sections: "-1" asks for the front page, which holds all 25
// articles (ids 1 to 25; 1, 3, 4, 8, 12, 15 and 21 have a picture).
inline constexpr int FrontPageSectionID = 1;
inline constexpr int FrontPageArticles = 25;
inline constexpr int WorkshopNewsSectionID = 3;   // 8 articles
inline constexpr int MemberProjectsSectionID = 5; // 4 articles
// Articles 3 to 24 are the woodworking threads from 107 on; 25 is the long
// thread.
inline constexpr int FirstFillerArticleID = 3;
inline constexpr int FirstFillerThreadID = 107;

// The Galley: its thread rows carry "wd_guide_thread".
inline constexpr int GuideForumID = 11;

} // namespace zd::demo_seed
