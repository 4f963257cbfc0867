/*
 * Suspends the shared request queue as a transition starts and resumes it when the push animation
 * stops.
 */
#include "lattice/navigator/LTNavigationController.h"

#include "lattice/network/LTURLRequestQueue.h"

namespace zd {

void LTNavigationController::transitionWillStart() { LTURLRequestQueue::mainQueue()->setSuspended(true); }

void LTNavigationController::pushAnimationDidStop() { LTURLRequestQueue::mainQueue()->setSuspended(false); }

} // namespace zd
