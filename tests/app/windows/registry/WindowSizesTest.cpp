// window-state.json: reading, writing and the store's rules.
#include "app/windows/registry/WindowSizes.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "common/files/FileIo.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::registry {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) { return files::read_file(path).value_or("<unreadable>"); }
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(WindowSizes, ParsingTakesObjectsAndPairsOrNothing) {
  struct Case {
    const char* text;
    std::optional<WindowSizeMap> sizes;
  };
  const Case cases[] = {
      {R"({"screenshot-editor": {"width": 1280.0, "height": 860.0}})",
       WindowSizeMap{{"screenshot-editor", {1280, 860}}}},
      {R"({"video-editor": {"height": 600, "width": 900, "x": "skipped"}, "screenshot-editor": [640.5, 480]})",
       WindowSizeMap{{"video-editor", {900, 600}}, {"screenshot-editor", {640.5F, 480}}}},
      {"{}", WindowSizeMap{}},
      {R"({"video-editor": {"width": 900}})", std::nullopt},
      {R"({"video-editor": {"width": 900, "height": 600}, "screenshot-editor": {"width": 1}})", std::nullopt},
      {R"({"video-editor": {"width": "900", "height": 600}})", std::nullopt},
      {R"({"video-editor": [900]})", std::nullopt},
      {R"({"video-editor": [900, 600, 1]})", std::nullopt},
      {R"({"video-editor": null})", std::nullopt},
      {R"({"a": [1, 2], "a": [3, 4]})", std::nullopt},
      {R"([])", std::nullopt},
      {R"({"a": [1, 2]} trailing)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto sizes = parse_window_sizes(c.text);
    EXPECT_EQ(sizes.has_value(), c.sizes.has_value()) << c.text;
    if (sizes && c.sizes) {
      EXPECT_EQ(*sizes, *c.sizes) << c.text;
    }
  }
}

TEST(WindowSizes, WrittenWithTwoSpacesAndFloatDigits) {
  const WindowSizeMap sizes{{"screenshot-editor", {1280, 860}}, {"video-editor", {0.1F, 1e6F}}};
  EXPECT_EQ(serialize_window_sizes(sizes),
            "{\n"
            "  \"screenshot-editor\": {\n"
            "    \"width\": 1280.0,\n"
            "    \"height\": 860.0\n"
            "  },\n"
            "  \"video-editor\": {\n"
            "    \"width\": 0.1,\n"
            "    \"height\": 1000000.0\n"
            "  }\n"
            "}");
  EXPECT_EQ(parse_window_sizes(serialize_window_sizes(sizes)), sizes);
}

class WindowSizeStoreTest : public ::testing::Test {
 protected:
  test::TempTree dir_;
  fs::path file_ = dir_ / "config" / "window-state.json";
};

TEST_F(WindowSizeStoreTest, SavesCreateTheFolderAndSurviveARestart) {
  WindowSizeStore first(file_);
  EXPECT_FALSE(first.load(kScreenshotEditorKey));
  first.save(kScreenshotEditorKey, 1280, 860);
  EXPECT_EQ(first.load(kScreenshotEditorKey), (WindowSize{1280, 860}));
  ASSERT_TRUE(fs::exists(file_));

  WindowSizeStore restarted(file_);
  EXPECT_EQ(restarted.load(kScreenshotEditorKey), (WindowSize{1280, 860}));
  EXPECT_FALSE(restarted.load(kVideoEditorKey));
  EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(WindowSizeStoreTest, TheSameSizeTwiceWritesOnce) {
  WindowSizeStore store(file_);
  store.save(kScreenshotEditorKey, 1280, 860);
  fs::remove(file_);
  store.save(kScreenshotEditorKey, 1280, 860);
  EXPECT_FALSE(fs::exists(file_));
  store.save(kScreenshotEditorKey, 1281, 860);
  EXPECT_TRUE(fs::exists(file_));

  // Closer than a float epsilon counts as the same size.
  store.save(kVideoEditorKey, 0.5F, 0.5F);
  fs::remove(file_);
  store.save(kVideoEditorKey, std::nextafter(0.5F, 1.0F), std::nextafter(0.5F, 0.0F));
  EXPECT_FALSE(fs::exists(file_));
  store.save(kVideoEditorKey, 0.5F + 2e-7F, 0.5F);
  EXPECT_TRUE(fs::exists(file_));
}

TEST_F(WindowSizeStoreTest, SizesThatAreNotFinitePositiveAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {{0, 860}, {-0.0F, 860}, {-1, 860}, {nan, 860},
                                           {inf, 860}, {1280, 0}, {1280, nan}, {1280, -inf}};
  WindowSizeStore store(file_);
  for (const auto& [width, height] : cases) {
    store.save(kVideoEditorKey, width, height);
    EXPECT_FALSE(store.load(kVideoEditorKey)) << width << " x " << height;
  }
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(WindowSizeStoreTest, ADamagedFileGivesNoSizesAndIsReplacedWithTheNewEntry) {
  fs::create_directories(file_.parent_path());
  write_text(file_, R"({"video-editor": {"width": 900}, "screenshot-editor": {"width": 1, "height": 2}})");
  WindowSizeStore store(file_);
  EXPECT_FALSE(store.load(kScreenshotEditorKey));
  store.save(kVideoEditorKey, 800, 600);
  EXPECT_EQ(parse_window_sizes(read_text(file_)), (WindowSizeMap{{"video-editor", {800, 600}}}));
}

TEST_F(WindowSizeStoreTest, TheFileIsReplacedNotOverwritten) {
  fs::create_directories(file_.parent_path());
  const std::string before = R"({"video-editor": [900, 600]})";
  write_text(file_, before);
  // A second name for the old file: a write in place would change it too,
  // and a crash during such a write would leave neither version.
  fs::create_hard_link(file_, dir_ / "old-state.json");
  WindowSizeStore store(file_);
  store.save(kScreenshotEditorKey, 1280, 860);
  EXPECT_EQ(read_text(dir_ / "old-state.json"), before);
  EXPECT_EQ(parse_window_sizes(read_text(file_)),
            (WindowSizeMap{{"video-editor", {900, 600}}, {"screenshot-editor", {1280, 860}}}));
}

TEST_F(WindowSizeStoreTest, EditsMadeWhileRunningAreNotReadAgain) {
  WindowSizeStore store(file_);
  store.save(kVideoEditorKey, 900, 600);
  write_text(file_, R"({"video-editor": [1, 1], "screenshot-editor": [2, 2]})");
  EXPECT_EQ(store.load(kVideoEditorKey), (WindowSize{900, 600}));
  EXPECT_FALSE(store.load(kScreenshotEditorKey));
}

TEST_F(WindowSizeStoreTest, PositionsTravelWithTheirSizes) {
  WindowSizeStore store(file_);
  store.save_geometry("history", -40, 120.5F, 400, 500);
  store.save(kVideoEditorKey, 900, 600);
  // A size alone keeps the position saved before it.
  store.save("history", 420, 500);
  EXPECT_EQ(store.load_position("history"), (WindowPosition{-40, 120.5F}));
  EXPECT_FALSE(store.load_position(kVideoEditorKey));

  WindowSizeStore restarted(file_);
  EXPECT_EQ(restarted.load("history"), (WindowSize{420, 500}));
  EXPECT_EQ(restarted.load_position("history"), (WindowPosition{-40, 120.5F}));
  EXPECT_EQ(parse_window_positions(read_text(file_)), (WindowPositionMap{{"history", {-40, 120.5F}}}));
  // Readers that know only sizes still read the file.
  EXPECT_EQ(parse_window_sizes(read_text(file_)),
            (WindowSizeMap{{"history", {420, 500}}, {"video-editor", {900, 600}}}));

  // A position that is not finite is not kept; the size still is.
  restarted.save_geometry("pin", std::numeric_limits<float>::infinity(), 0, 300, 200);
  EXPECT_EQ(restarted.load("pin"), (WindowSize{300, 200}));
  EXPECT_FALSE(restarted.load_position("pin"));
}

TEST(WindowSizesGlobal, TheApplicationStoreLivesInTheConfigFolder) {
  test::TempTree dir;
  test::ScopedEnv config("MARVOKEL_CONFIG_DIR", dir.root().string());
  save_window_size(kVideoEditorKey, 900, 600);
  EXPECT_EQ(load_window_size(kVideoEditorKey), (WindowSize{900, 600}));
  EXPECT_EQ(parse_window_sizes(read_text(dir / "window-state.json")), (WindowSizeMap{{"video-editor", {900, 600}}}));
}

}  // namespace
}  // namespace marvokel::registry
