// The data editor's documents and its save: what reaches subtitle.json and
// cursor.json, and what is refused with the old file kept.
#include <gtest/gtest.h>

#include <cmath>

#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/windows/video_editor/EditorFixture.h"
#include "app/windows/video_editor/model/DataEditorDocuments.h"
#include "common/json/Json.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;
using data_editor::DataKind;
using test_support::EditorFixture;

TEST(DataEditorDocumentsTest, SubtitleTemplateEndsAtThreeSecondsOrTheDuration) {
  const struct {
    double duration;
    double end;
  } cases[] = {{1.5, 1.5}, {90, 3.0}, {std::nan(""), 3.0}};
  for (const auto& c : cases) {
    const auto doc = json::Json::parse(data_editor::build_template(DataKind::Subtitles, 1280, 720, c.duration));
    ASSERT_EQ(doc["segments"].size(), 1u);
    EXPECT_EQ(doc["segments"][0]["end"].get<double>(), c.end) << c.duration;
    EXPECT_EQ(doc["segments"][0]["text"], "Your subtitle text here");
    EXPECT_EQ(doc["meta"]["model"], "manual");
    EXPECT_NE(doc["meta"]["generatedAt"].get<std::string>().find("+00:00"), std::string::npos);
  }
}

TEST(DataEditorDocumentsTest, NumbersPrintAsTheirKinds) {
  // Floating-point values keep ".0", integers print without a fraction.
  const std::string cursor_template = data_editor::build_template(DataKind::Cursor, 1920, 1080, 4);
  EXPECT_NE(cursor_template.find("\"width\": 1920.0"), std::string::npos) << cursor_template;
  EXPECT_NE(cursor_template.find("\"duration\": 4.0"), std::string::npos);
  EXPECT_NE(cursor_template.find("\"sampleRate\": 60\n"), std::string::npos);
  EXPECT_EQ(cursor_template.find("button"), std::string::npos);
  const std::string cursor_example = data_editor::build_example(DataKind::Cursor);
  EXPECT_NE(cursor_example.find("\"width\": 1920,"), std::string::npos) << cursor_example;
  EXPECT_NE(cursor_example.find("\"duration\": 10,"), std::string::npos);
  const auto example = json::Json::parse(cursor_example);
  ASSERT_EQ(example["events"].size(), 4u);
  EXPECT_FALSE(example["events"][1].contains("cursor"));
  EXPECT_EQ(example["events"][2]["button"], "left");
  const auto subtitles = json::Json::parse(data_editor::build_example(DataKind::Subtitles));
  ASSERT_EQ(subtitles["segments"].size(), 3u);
  EXPECT_EQ(subtitles["segments"][2]["end"].get<double>(), 8.0);
  // The templates are documents a save accepts.
  EXPECT_TRUE(subtitles::parse_subtitle_data(data_editor::build_template(DataKind::Subtitles, 1, 1, 2)));
  EXPECT_TRUE(recorder::read_cursor_data(cursor_template));
}

struct SaveCase {
  const char* name;
  DataKind kind;
  const char* text;
  const char* error;  // empty: saved
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class DataEditorSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(DataEditorSaveTest, RefusesWhatDoesNotParseAndKeepsTheFile) {
  const SaveCase& c = GetParam();
  EditorFixture f;
  VideoEditorWindow& window = f.open(EditorFixture::two_clips());
  const fs::path file = VideoEditorCommands::data_file_path(c.kind, f.bundle);
  constexpr const char* kOld = "old contents";
  ASSERT_TRUE(files::write_new_file(file, kOld));
  window.commands().open_data_editor(c.kind);
  ASSERT_TRUE(window.commands().data_editor());
  EXPECT_EQ(window.commands().data_editor()->text, kOld);
  window.commands().set_data_editor_text(c.text);
  window.commands().save_data_editor();
  if (std::string(c.error).empty()) {
    EXPECT_FALSE(window.commands().data_editor());
    const std::string written = *files::read_file(file);
    EXPECT_NE(written, c.text);  // reformatted
    EXPECT_EQ(written.find("\n  \""), written.find('\n')) << written;
    return;
  }
  ASSERT_TRUE(window.commands().data_editor());
  ASSERT_TRUE(window.commands().data_editor()->error);
  EXPECT_EQ(window.commands().data_editor()->error->rfind(c.error, 0), 0u) << *window.commands().data_editor()->error;
  EXPECT_EQ(window.commands().data_editor()->text, c.text);
  EXPECT_EQ(*files::read_file(file), kOld);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataEditorSaveTest,
    ::testing::Values(
        SaveCase{"not_json", DataKind::Subtitles, R"({"segments": [)", "Invalid subtitle data: "},
        SaveCase{"no_segments", DataKind::Subtitles, R"({"segments": [], "meta": {"language": "en"}})",
                 "Invalid subtitle data: no segments"},
        SaveCase{
            "subtitles", DataKind::Subtitles,
            R"({"segments":[{"start":0,"end":1,"text":"Hi"}],"meta":{"generatedAt":"x","language":"en","model":"manual"}})",
            ""},
        SaveCase{"cursor_not_json", DataKind::Cursor, "events: none", "Invalid cursor data: "},
        SaveCase{"no_events", DataKind::Cursor, R"({"recordingArea": {"width": 10, "height": 10}, "events": []})",
                 "Invalid cursor data: no events"},
        SaveCase{
            "cursor", DataKind::Cursor,
            R"({"recordingArea":{"width":10,"height":10},"events":[{"timestamp":0,"x":0.5,"y":0.5,"type":"move"}],"meta":{"startTime":"x","duration":1,"sampleRate":60}})",
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataEditorTest, OpensOnATemplateWhenTheFileIsMissing) {
  EditorFixture f;
  VideoEditorWindow& window = f.open(EditorFixture::two_clips());
  window.commands().open_data_editor(DataKind::Cursor);
  ASSERT_TRUE(window.commands().data_editor());
  const auto doc = json::Json::parse(window.commands().data_editor()->text);
  // Before the preview has probed the movie.
  EXPECT_EQ(doc["recordingArea"]["width"].get<double>(), 1920.0);
  EXPECT_EQ(doc["recordingArea"]["height"].get<double>(), 1080.0);
  EXPECT_EQ(doc["meta"]["duration"].get<double>(), 10.0);
  // A failed save's message goes once the example is loaded; nothing was written.
  window.commands().set_data_editor_text("{");
  window.commands().save_data_editor();
  ASSERT_TRUE(window.commands().data_editor()->error);
  window.commands().load_data_editor_example();
  EXPECT_FALSE(window.commands().data_editor()->error);
  EXPECT_EQ(window.commands().data_editor()->text, data_editor::build_example(DataKind::Cursor));
  window.commands().close_data_editor();
  EXPECT_FALSE(window.commands().data_editor());
  EXPECT_FALSE(fs::exists(f.bundle / "cursor.json"));
}

TEST(DataEditorTest, NeedsARecording) {
  EditorFixture f;
  VideoEditorWindow& window = f.open(EditorFixture::two_clips(), false);
  window.commands().open_data_editor(DataKind::Subtitles);
  EXPECT_FALSE(window.commands().data_editor());
}

}  // namespace
}  // namespace marvokel::video_editor
