// The intent table, the command line of the first launch and the rule that
// opens a path argument.
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/intents/IntentId.h"
#include "app/intents/SettingsPage.h"
#include "app/main/CommandLine.h"
#include "app/recording/RecordingControl.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/state/AppContext.h"
#include "app/intents/RecordingActions.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::main {
namespace {

using intents::IntentCode;
using test::RecordingActions;
using Calls = std::vector<std::string>;

TEST(IntentTable, IdsAndCodesRoundTripAndActivationFollowsTheTable) {
  // Codes that run without bringing the app forward.
  const std::vector<int> quiet = {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13};
  ASSERT_EQ(intents::kIntentIds.size(), 23u);
  for (int code = 0; code < 23; ++code) {
    const auto c = static_cast<IntentCode>(code);
    const auto id = intents::intent_id(c);
    EXPECT_EQ(intents::intent_from_id(id), c) << id;
    const bool expect_quiet = std::ranges::find(quiet, code) != quiet.end();
    EXPECT_EQ(intents::activates(c), !expect_quiet) << id;
    EXPECT_TRUE(intents::is_supported(c));
  }
  EXPECT_EQ(intents::intent_id(IntentCode::CaptureArea), "capture-area");
  EXPECT_EQ(intents::intent_id(IntentCode::OpenInVideoEditor), "open-in-video-editor");
  EXPECT_EQ(intents::intent_id(IntentCode::Quit), "quit");
  for (const char* wrong : {"Capture-Area", "CAPTURE-AREA", "capture-area ", "", "capture_area"})
    EXPECT_EQ(intents::intent_from_id(wrong), std::nullopt) << wrong;
}

TEST(SettingsPages, IdsAreComparedExactlyAndAnythingElseIsGeneral) {
  using settings_page::SettingsPage;
  EXPECT_EQ(settings_page::page_for("cloud"), SettingsPage::Cloud);
  EXPECT_EQ(settings_page::page_for("about"), SettingsPage::About);
  EXPECT_EQ(settings_page::page_for("general"), SettingsPage::General);
  EXPECT_EQ(static_cast<int>(settings_page::page_for("cloud")), 7);
  for (std::optional<std::string_view> other : {std::optional<std::string_view>("Cloud"),
                                                std::optional<std::string_view>("unknown"),
                                                std::optional<std::string_view>(""), std::optional<std::string_view>()})
    EXPECT_EQ(settings_page::page_for(other), SettingsPage::General);
}

struct CommandLineCase {
  std::vector<std::string> arguments;  // after the program path
  Calls calls;
  std::string stderr_line;  // "" when nothing is printed
  AfterCommandLine after = AfterCommandLine::ReclaimMemory;
};

TEST(CommandLine, EachFormDoesWhatItSays) {
  test::AllowLoggedErrors expected_errors;
  const std::vector<CommandLineCase> cases = {
      {{}, {}, ""},
      // The extra is dropped and capture intents do not activate.
      {{"--intent", "capture-area", "extra"}, {"intent capture-area"}, ""},
      {{"--intent", "record-area", "a", "b"}, {"intent record-area"}, ""},
      {{"--intent", "history"}, {"intent history", "activate"}, ""},
      {{"--intent", "quit"}, {"intent quit", "activate"}, ""},
      {{"--intent", "open-settings", "cloud"}, {"settings cloud", "activate"}, ""},
      {{"--intent", "open-settings", "Cloud"}, {"settings general", "activate"}, ""},
      {{"--intent", "open-settings", "unknown"}, {"settings general", "activate"}, ""},
      {{"--intent", "open-settings"}, {"settings general", "activate"}, ""},
      {{"--intent", "open-in-video-editor", "/r/a.marvokel"}, {"video-editor /r/a.marvokel", "activate"}, ""},
      {{"--intent", "open-in-video-editor"}, {"video-editor", "activate"}, ""},
      // open-in-editor drops its extra too: the picker asks for the file.
      {{"--intent", "open-in-editor", "/shots/a.png"}, {"intent open-in-editor", "activate"}, ""},
      {{"--intent", "open-in-editor"}, {"intent open-in-editor", "activate"}, ""},
      {{"--intent", "CAPTURE-AREA"}, {}, "[cli] --intent needs a tray intent id"},
      {{"--intent", "Capture-Area", "x"}, {}, "[cli] --intent needs a tray intent id"},
      {{"--intent"}, {}, "[cli] --intent needs a tray intent id"},
      {{"--preview-window"}, {}, "[cli] unknown --preview-window target: None"},
      {{"--preview-window", "bubble"}, {}, "[cli] unknown --preview-window target: Some(\"bubble\")"},
      {{"--preview-window", "say \"hi\"\\"}, {}, "[cli] unknown --preview-window target: Some(\"say \\\"hi\\\"\\\\\")"},
      {{"--preview-window", "capture-preview"}, {}, "[cli] --preview-window capture-preview needs an image path",
       AfterCommandLine::SkipReclaim},
      {{"--preview-window", "pin"}, {}, "[cli] --preview-window pin needs an image path",
       AfterCommandLine::SkipReclaim},
      // Only the first argument is opened; the extension decides the editor.
      {{"/shots/a.MOV", "/shots/b.png"}, {"video-editor /shots/a.MOV", "activate"}, ""},
      {{"/r/take.Marvokel"}, {"video-editor /r/take.Marvokel", "activate"}, ""},
      {{"clip.webm"}, {"video-editor clip.webm", "activate"}, ""},
      {{"/v/clip.mkv"}, {"video-editor /v/clip.mkv", "activate"}, ""},
      {{"/v/CLIP.MKV"}, {"video-editor /v/CLIP.MKV", "activate"}, ""},
      // A bundle completed by a shell, with its trailing separator.
      {{"/r/Demo.marvokel/"}, {"video-editor /r/Demo.marvokel", "activate"}, ""},
      {{"Demo.marvokel//"}, {"video-editor Demo.marvokel", "activate"}, ""},
      {{"/r/Demo.marvokel/./recording.mov"}, {"video-editor /r/Demo.marvokel/recording.mov", "activate"}, ""},
      {{"/shots/folder/"}, {"image /shots/folder/ activate"}, ""},
      {{"/shots/a.png", "/r/b.mov"}, {"image /shots/a.png activate"}, ""},
      {{"notes.txt"}, {"image notes.txt activate"}, ""},
      {{"/shots/no-extension"}, {"image /shots/no-extension activate"}, ""},
      {{"/shots/odd.m\xffov"}, {"image /shots/odd.m\xffov activate"}, ""},
      {{"--unknown-option"}, {"image --unknown-option activate"}, ""},
  };
  for (const auto& c : cases) {
    state::AppContext context;
    RecordingActions recorder(context);
    std::vector<std::string> arguments = {"marvokel-app"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    test::StderrCapture capture;
    const auto after = act_on_command_line(context, arguments);
    const std::string printed = capture.text();
    const std::string where = fmt::format("arguments: {}", fmt::join(c.arguments, " | "));
    EXPECT_EQ(recorder.calls, c.calls) << where;
    EXPECT_EQ(printed, c.stderr_line.empty() ? "" : c.stderr_line + "\n") << where;
    EXPECT_EQ(after, c.after) << where;
  }
}

TEST(CommandLine, FileUrlsAreConvertedBeforeTheExtensionIsRead) {
  state::AppContext context;
  RecordingActions recorder(context);
  std::vector<std::string> seen;
  context.actions.path_from_file_url = [&](std::string_view text) -> std::optional<std::filesystem::path> {
    seen.emplace_back(text);
    if (text == "file:///r/a%20b.MOV") return std::filesystem::path("/r/a b.MOV");
    return std::nullopt;
  };
  act_on_command_line(context, {"marvokel-app", "file:///r/a%20b.MOV"});
  // A text that is no usable URL is taken as the path itself.
  act_on_command_line(context, {"marvokel-app", "file://elsewhere/x.png"});
  EXPECT_EQ(seen, (std::vector<std::string>{"file:///r/a%20b.MOV", "file://elsewhere/x.png"}));
  EXPECT_EQ(recorder.calls,
            (Calls{"video-editor /r/a b.MOV", "activate", "image file://elsewhere/x.png activate"}));
}

TEST(CommandLine, PreviewOfTheRecordingPanelOpensItForA1080pTarget) {
  test::qt_app();
  state::AppContext context;
  RecordingActions recorder(context);
  test::StderrCapture capture;
  EXPECT_EQ(act_on_command_line(context, {"marvokel-app", "--preview-window", "recording-control"}),
            AfterCommandLine::ReclaimMemory);
  auto* panel = recording::RecordingControl::find_open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->target().rect, (recording::TargetRect{0, 0, 1920, 1080}));
  EXPECT_EQ(capture.text().find("not available"), std::string::npos) << capture.text();
  // The open panel turns the pre-recording Escape on.
  EXPECT_EQ(recorder.calls, (Calls{"escape on"}));
  delete panel;
  registry::remove_window(registry::WindowKind::RecordingControl);
}

TEST(FileArgument, OnlyAnExistingRegularFileThatIsNoOptionCounts) {
  test::TempTree tree;
  tree.add({"shot.png", "folder/"});
  std::filesystem::create_symlink(tree / "shot.png", tree / "link.png");
  std::filesystem::create_symlink(tree / "gone.png", tree / "dangling.png");
  const std::string program = "marvokel-app";
  EXPECT_TRUE(has_file_argument({program, (tree / "shot.png").string()}));
  EXPECT_TRUE(has_file_argument({program, (tree / "link.png").string(), "--intent"}));
  EXPECT_FALSE(has_file_argument({program}));
  EXPECT_FALSE(has_file_argument({program, "--intent", (tree / "shot.png").string()}));
  EXPECT_FALSE(has_file_argument({program, (tree / "folder").string()}));
  EXPECT_FALSE(has_file_argument({program, (tree / "dangling.png").string()}));
  EXPECT_FALSE(has_file_argument({program, (tree / "missing.png").string()}));
}

}  // namespace
}  // namespace marvokel::main
