#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <stdexcept>

namespace marvokel::test {

namespace {

std::unique_ptr<QCoreApplication> the_app;

// Ends the application when the tests are done, before the program's static
// objects (Qt's D-Bus machinery among them) are destroyed.
class QtAppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { the_app.reset(); }
};

}  // namespace

QCoreApplication& qt_app(bool gui) {
  static int argc = 1;
  static char name[] = "marvokel-test";
  static char* argv[] = {name, nullptr};
  if (!the_app) {
    if (gui) {
      the_app = std::make_unique<QApplication>(argc, argv);
    } else {
      the_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
  } else if (gui && qobject_cast<QApplication*>(the_app.get()) == nullptr) {
    throw std::logic_error("qt_app: a core application exists already");
  }
  return *the_app;
}

}  // namespace marvokel::test
