#pragma once

#include <vector>

class QWidget;

namespace marvokel::main {

// From now on, remembers the order in which the app's top-level windows were
// last raised or activated (by the app or by the user through the window
// manager). Needs the application object; a second call does nothing.
void watch_window_order();

// `windows` ordered back to front: those never raised or activated first, in
// the order given, then the others in the order they were last brought
// forward, so the last one is the window most recently put in front.
std::vector<QWidget*> back_to_front(std::vector<QWidget*> windows);

}  // namespace marvokel::main
