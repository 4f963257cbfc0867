/*
 * Cleans up in the destructor body, while the base controller is still whole.
 */
#include "lattice/navigator/LTNavigatorViewController.h"

#include "lattice/navigator/LTControllerAdditions.h"

namespace zd {

LTNavigatorViewController::~LTNavigatorViewController() { lt::unsetNavigatorProperties(*this); }

} // namespace zd
