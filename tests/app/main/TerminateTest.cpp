// The quit's last step, the shell action "terminate", ends the event loop
// even while a window declines to close. Qt's own quit asks every window
// first and gives up when one declines: the history window always declines
// (it hides and deletes itself instead), and the app then sat without its
// daemon, holding the instance lock, until killed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "support/QtApp.h"

namespace marvokel::app {
namespace {

class DecliningWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(Terminate, EndsTheEventLoopWhileAWindowDeclinesToClose) {
  test::qt_app();
  state::AppContext context;
  install_shell_actions(context);
  ASSERT_TRUE(context.actions.terminate);
  DecliningWindow window;
  window.show();

  QTimer::singleShot(0, [&context] { context.actions.terminate(); });
  // Ends the loop only when the terminate did not.
  bool stuck = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
    stuck = true;
    QCoreApplication::exit(2);
  });
  watchdog.start(std::chrono::seconds(10));
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(stuck) << "the event loop ran on after the terminate";
}

}  // namespace
}  // namespace marvokel::app
