#pragma once

#include <QApplication>

namespace marvokel::test {

// The test program's one QApplication, on the offscreen platform so that
// widget tests need no display of their own. Never destroyed: tearing it down
// among the static destructors crashes Qt at exit.
inline QApplication& qt_app() {
  static char name[] = "marvokel-tests";
  static char platform_flag[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platform_flag, platform, nullptr};
  static int argc = 3;
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace marvokel::test
