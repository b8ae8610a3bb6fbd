#pragma once

#include <QApplication>
#include <QThreadPool>

#include "support/ProgramEnd.h"

namespace marvokel::test {

// A test program's QApplication is never destroyed, so neither is the
// global thread pool, whose jobs (a stage render, a digest a test left
// running) would go on while the libraries unload at exit and crash there.
// Call where the application is made: the program waits for them first.
inline void finish_pool_jobs_at_program_end() {
  static const bool registered = [] {
    at_program_end([] {
      // A job stuck on the main thread must not hang the end.
      if (QThreadPool* pool = QThreadPool::globalInstance()) pool->waitForDone(10000);
    });
    return true;
  }();
  (void)registered;
}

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
  finish_pool_jobs_at_program_end();
  return *app;
}

}  // namespace marvokel::test
