/*
 * Ties class names and initializer selectors to C++ factories, so that an address pattern can
 * create a forum screen without knowing its type. The addresses are registered first, then the
 * factories, whose lambdas pass the pattern's argument and the query on unchanged.
 */
#include "screens/forum/ForumScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/LoginPopupViewController.h"

namespace zd {

void registerForumScreens() {
    registerScreenAddresses(ForumScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("ForumTableViewController", "initWithForumID:query:",
                                 [](std::string forumID, Dictionary query) {
                                     return ForumTableViewController::withForumID(forumID, query);
                                 });
    // The same class under a second selector: the jump address reaches jump() instead of
    // withForumID().
    registry.registerInitializer("ForumTableViewController", "initWithForumIDJump:query:",
                                 [](std::string forumID, Dictionary query) {
                                     return ForumTableViewController::jump(forumID, query);
                                 });
    registry.registerInitializer("LoginPopupViewController", "initWithNavigatorURL:query:",
                                 [](std::string URL, Dictionary query) {
                                     return make<LoginPopupViewController>(URL, query);
                                 });
    // The argument arrives whole, for example "12-5", and the controller splits it into forum and
    // sub-forum itself.
    registry.registerInitializer("ForumTabBarController", "initWithForumID:query:",
                                 [](std::string argument, Value query) {
                                     return ForumTabBarController::withForumID(argument, query);
                                 });
}

} // namespace zd
