#include "app/system/Dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>
#include <memory>
#include <thread>

#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::dialog {
namespace {

using test::run_until;

template <typename Dialog>
Dialog* find_visible() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<Dialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
};

TEST_F(DialogTest, AlertShowsItsLevelAndCompletesWhenDismissed) {
  struct Case {
    AlertLevel level;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {AlertLevel::information, QMessageBox::Information},
      {AlertLevel::warning, QMessageBox::Warning},
      {AlertLevel::error, QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    QFuture<void> done = run_on_dialog_thread("Could not close video editor", "Export is running.", c.level);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(run_until([&] { return (box = find_visible<QMessageBox>()) != nullptr; }));
    EXPECT_EQ(box->windowTitle(), "Could not close video editor");
    EXPECT_EQ(box->text(), "Export is running.");
    EXPECT_EQ(box->icon(), c.icon);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
    // The UI thread is free while it waits.
    EXPECT_FALSE(done.isFinished());
    box->buttons().front()->click();
    ASSERT_TRUE(run_until([&] { return done.isFinished(); }));
    ASSERT_TRUE(run_until([] { return find_visible<QMessageBox>() == nullptr; }));
  }
}

TEST_F(DialogTest, AlertAskedForOffTheUiThreadShowsOnIt) {
  QFuture<void> done;
  std::thread worker([&] {
    done = run_on_dialog_thread("Camera recording unavailable", "No camera.", AlertLevel::warning);
  });
  worker.join();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(run_until([&] { return (box = find_visible<QMessageBox>()) != nullptr; }));
  EXPECT_EQ(box->thread(), QApplication::instance()->thread());
  EXPECT_EQ(box->windowTitle(), "Camera recording unavailable");
  // Closed without the button (Escape or the window's close button).
  box->reject();
  ASSERT_TRUE(run_until([&] { return done.isFinished(); }));
}

TEST_F(DialogTest, BackgroundImagePanelGivesTheChosenFileOrNone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString image = dir.filePath("wall paper.webp");
  std::ofstream(image.toStdString()) << "not really an image";
  QWidget window;
  window.show();

  struct Case {
    bool accept;
    std::optional<std::filesystem::path> chosen;
  };
  const Case cases[] = {{true, std::filesystem::path(image.toStdString())}, {false, std::nullopt}};
  for (const Case& c : cases) {
    auto choice = choose_background_image(&window);
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(run_until([&] { return (panel = window.findChild<QFileDialog*>()) != nullptr && panel->isVisible(); }));
    EXPECT_EQ(panel->windowTitle(), "Choose background image");
    EXPECT_EQ(panel->nameFilters(),
              QStringList{"Images (*.png *.jpg *.jpeg *.jfif *.svg *.webp *.gif *.bmp)"});
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_FALSE(choice.isFinished());
    if (c.accept) {
      panel->setDirectory(dir.path());
      panel->selectFile(image);
      static_cast<QDialog*>(panel)->accept();  // as the Open button does
    } else {
      panel->reject();
    }
    ASSERT_TRUE(run_until([&] { return choice.isFinished(); }));
    ASSERT_EQ(choice.resultCount(), 1);
    EXPECT_EQ(choice.result(), c.chosen);
    ASSERT_TRUE(run_until([&] { return window.findChild<QFileDialog*>() == nullptr; }));
  }
}

TEST_F(DialogTest, BackgroundImagePanelClosedWithItsWindowGivesNone) {
  auto window = std::make_unique<QWidget>();
  window->show();
  auto choice = choose_background_image(window.get());
  ASSERT_TRUE(run_until([&] { return window->findChild<QFileDialog*>() != nullptr; }));
  window.reset();
  ASSERT_TRUE(run_until([&] { return choice.isFinished(); }));
  ASSERT_EQ(choice.resultCount(), 1);
  EXPECT_EQ(choice.result(), std::nullopt);
}

}  // namespace
}  // namespace marvokel::dialog
