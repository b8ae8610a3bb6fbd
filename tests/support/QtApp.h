#pragma once

#include <QApplication>

namespace marvokel::test {

// The test program's one QApplication, on the offscreen platform so that
// widget tests need no display of their own; a test that made its own on
// the real display first keeps that one. Never destroyed: tearing it down
// among the static destructors crashes Qt at exit.
inline QApplication& qt_app() {
  static char name[] = "marvokel-tests";
  static char platform_flag[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platform_flag, platform, nullptr};
  static int argc = 3;
  static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

}  // namespace marvokel::test
