// What the Export panel says the file gets (under the resolution choice and
// in its summary), against the file the export writes: movies of odd and
// wide sizes, 5.1 and 44.1 kHz sound, exported as MP4 and GIF through the
// live editor window.
#include <fmt/format.h>

#include "ExportWindowFixture.h"

namespace marvokel::video_editor::window_test {
namespace {

std::string probed(const fs::path& file, const std::string& stream, const std::string& entry) {
  auto out = test::command_output("ffprobe -v error -select_streams " + stream + " -show_entries stream=" + entry +
                                  " -of csv=p=0 " + test::shell_quote(file.string()))
                 .out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

struct OutputCase {
  const char* movie;  // the source
  int width, height;
  int sample_rate;
  const char* layout;
  const char* format;  // the labels chosen in the panel
  const char* resolution;
  const char* frame_rate;
  test::PictureSize file;  // what the file gets
  int fps;
  const char* note;  // the conversion note, or none
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.movie << " as " << c.format << " " << c.resolution; }

class ExportOutputTest : public ExportWindowTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(ExportOutputTest, ThePanelSaysWhatTheFileGets) {
  const OutputCase& c = GetParam();
  export_at_chosen_size = true;
  const fs::path movie = tree / c.movie;
  // 4:4:4 H.264 takes odd sizes, as screen recorders write them.
  ASSERT_TRUE(test::make_media(
      movie, fmt::format("-f lavfi -i testsrc2=s={}x{}:r=30:d=2 -f lavfi -i {} -map 0:v -map 1:a -c:v libx264 "
                         "-preset ultrafast -pix_fmt yuv444p -c:a aac",
                         c.width, c.height, test::shell_quote(test::beep_flash_sound(c.sample_rate, c.layout, 2)))));
  ASSERT_EQ(probed(movie, "a:0", "sample_rate"), std::to_string(c.sample_rate));
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-format"), c.format);
  choose(shown<QComboBox>("export-resolution"), c.resolution);
  choose(shown<QComboBox>("export-frame-rate"), c.frame_rate);

  const bool gif = std::string_view(c.format) == "GIF";
  const std::string summary = fmt::format("The file: {}x{}, {} FPS, {}", c.file.width, c.file.height, c.fps,
                                          gif ? "no sound" : "AAC stereo, 48 kHz");
  QLabel* shown_summary = shown<QLabel>("export-output-summary");
  ASSERT_NE(shown_summary, nullptr);
  EXPECT_EQ(shown_summary->text().toStdString(), summary);
  // The preset's label names its own size; the file's is said right under
  // the choice, before the next one.
  QLabel* size = find<QLabel>(window, "export-output-size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->text().toStdString(), fmt::format("The file will be {}x{}", c.file.width, c.file.height));
  const QRect choice = global_rect(find(window, "export-resolution"));
  const QRect said = global_rect(size);
  EXPECT_GE(said.top(), choice.bottom());
  EXPECT_LE(said.top(), choice.bottom() + 16);
  EXPECT_LT(said.bottom(), global_rect(find(window, "export-quality")).top());
  QLabel* note = find<QLabel>(window, "export-output-note");
  EXPECT_EQ(note ? note->text().toStdString() : std::string("(none)"), c.note ? c.note : "(none)");
  screenshot(std::string("export-output-") + (gif ? "gif-" : "mp4-") + std::to_string(c.width));

  const fs::path out = export_movie(fs::path(c.movie).stem().string() + (gif ? ".gif" : ".mp4"));
  EXPECT_EQ(test::picture_size(out), c.file);
  if (!gif) {
    EXPECT_EQ(probed(out, "v:0", "avg_frame_rate"), fmt::format("{}/1", c.fps));
    EXPECT_EQ(probed(out, "a:0", "sample_rate"), "48000");
    EXPECT_EQ(probed(out, "a:0", "channels"), "2");
  }
}

// A project saved on the Export tab shows its panel again before the preview
// has loaded; once it has, the panel says the file's size as a panel built
// afterwards does, without anything else happening in the window.
TEST_F(ExportWindowTest, ThePanelOpenWhileThePreviewLoadsSaysTheSizeOnceItHasLoaded) {
  // Saved once as the user leaves it, so that loading it again changes nothing.
  open();
  show_tab("export");
  EXPECT_EQ(saved()["ui"]["sidebarTab"], "export");
  QPointer<VideoEditorWindow> first(window);
  window->close();
  ASSERT_TRUE(test::run_until([&] { return first.isNull(); }));
  window = nullptr;

  open();
  ASSERT_TRUE(test::run_until([&] { return find<QLabel>(window, "export-output-summary") != nullptr; }));
  const auto said = [&] {
    QLabel* size = find<QLabel>(window, "export-output-size");
    QLabel* summary = find<QLabel>(window, "export-output-summary");
    return std::pair(size ? size->text().toStdString() : std::string("(none)"),
                     summary ? summary->text().toStdString() : std::string("(none)"));
  };
  EXPECT_TRUE(test::run_until([&] { return said().first != "(none)"; }, 5s)) << said().second;
  const auto open_panel = said();

  show_tab("cursor");
  show_tab("export");
  EXPECT_EQ(open_panel, said());
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ExportOutputTest,
    ::testing::Values(
        // The default 4K of a smaller, odd-sized recording: scaled up to the
        // preset's height from the size the editor decodes it at (even sides).
        OutputCase{"odd.mp4", 1917, 1079, 48000, "stereo", "MP4", "4K (3840x2160)", "30 FPS", {3840, 2160}, 30,
                   nullptr},
        OutputCase{"odd.mp4", 1917, 1079, 48000, "stereo", "MP4", "Original", "30 FPS", {1916, 1078}, 30, nullptr},
        OutputCase{"wide.mp4", 2020, 1180, 44100, "5.1", "MP4", "1080p (1920x1080)", "60 FPS", {1850, 1080}, 60,
                   "5.1 sound is mixed to stereo. 44.1 kHz sound is resampled to 48 kHz."},
        // A GIF is as wide as its preset, as tall as the picture's aspect makes it.
        OutputCase{"wide.mp4", 2020, 1180, 44100, "5.1", "GIF", "720p (1280x720)", "20 FPS", {1280, 747}, 20,
                   nullptr}),
    [](const ::testing::TestParamInfo<OutputCase>& info) {
      std::string resolution = info.param.resolution;
      resolution = resolution.substr(0, resolution.find(' '));
      return fmt::format("{}x{}{}{}", info.param.width, info.param.height, info.param.format, resolution);
    });

}  // namespace
}  // namespace marvokel::video_editor::window_test
