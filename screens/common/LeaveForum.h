// leaveForum: what "Exit" and "Home" do on the forum's screens: the live
// screen at the data manager's exit path (the home screen) is sent
// "backPressed:", which logs out of the forum and pops back to itself.
#pragma once

namespace zd {

void leaveForum();

} // namespace zd
