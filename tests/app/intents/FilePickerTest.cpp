// The file-picker intents: the panel each opens, one panel at a time, and
// where the chosen file goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include "app/intents/Intents.h"
#include "app/intents/RecordingActions.h"
#include "app/state/AppContext.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::intents {
namespace {

std::vector<QFileDialog*> open_panels() {
  std::vector<QFileDialog*> panels;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible()) panels.push_back(panel);
  return panels;
}

QFileDialog* wait_for_panel() {
  std::vector<QFileDialog*> panels;
  if (!test::run_until([&] { return !(panels = open_panels()).empty(); })) return nullptr;
  return panels.size() == 1 ? panels.front() : nullptr;
}

TEST(FilePickers, EachIntentOpensItsPanelOnceAndHandsTheChosenFileOn) {
  test::qt_app();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    IntentCode code;
    const char* title;
    const char* filter;
    const char* file;
    const char* call;
  };
  const Case cases[] = {
      {IntentCode::Pin, "Pin Image", "Supported files (*.png *.jpg *.jpeg *.webp *.gif *.bmp)", "shot.png", "pin"},
      {IntentCode::OpenInEditor, "Open in Editor", "Supported files (*.png *.jpg *.jpeg *.webp *.gif *.bmp)",
       "shot.webp", "image"},
      {IntentCode::OpenInVideoEditor, "Open in Video Editor", "Supported files (*.marvokel *.mp4 *.mov *.webm *.mkv)",
       "clip.mov", "video-editor"},
  };
  for (const auto& c : cases) {
    state::AppContext context;
    test::RecordingActions recorder(context);
    const QString file = dir.filePath(c.file);
    std::ofstream(file.toStdString()) << "content";

    run_intent(context, c.code, std::nullopt);
    QFileDialog* panel = wait_for_panel();
    ASSERT_NE(panel, nullptr) << c.title;
    EXPECT_EQ(panel->windowTitle(), c.title);
    EXPECT_EQ(panel->nameFilters(), QStringList{c.filter});
    // A second picker intent while one is open does nothing.
    run_intent(context, IntentCode::Pin, std::nullopt);
    test::run_until([] { return open_panels().size() > 1; }, std::chrono::milliseconds(200));
    EXPECT_EQ(open_panels().size(), 1u);

    // As the user types the file's path into the panel.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(file);
    static_cast<QDialog*>(panel)->accept();  // as the Open button does
    ASSERT_TRUE(test::run_until([&] { return !recorder.calls.empty(); }));
    const std::string path = file.toStdString();
    const std::string expected =
        std::string(c.call) + " " + path + (c.code == IntentCode::OpenInEditor ? " activate" : "");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{expected}));
    EXPECT_FALSE(context.file_picker_open);
    ASSERT_TRUE(test::run_until([] { return open_panels().empty(); }));
  }
}

TEST(FilePickers, ACancelledPanelOnlyLetsTheNextOneOpen) {
  test::qt_app();
  state::AppContext context;
  test::RecordingActions recorder(context);
  run_intent(context, IntentCode::Pin, std::nullopt);
  QFileDialog* panel = wait_for_panel();
  ASSERT_NE(panel, nullptr);
  panel->reject();
  ASSERT_TRUE(test::run_until([&] { return !context.file_picker_open; }));
  EXPECT_TRUE(recorder.calls.empty());

  run_intent(context, IntentCode::OpenInEditor, std::nullopt);
  panel = wait_for_panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle(), "Open in Editor");
  panel->reject();
  ASSERT_TRUE(test::run_until([&] { return !context.file_picker_open; }));
}

}  // namespace
}  // namespace marvokel::intents
