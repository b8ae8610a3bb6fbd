// The preview's message card in the live editor window: a file the editor
// cannot read shows the whole explanation, on as many lines as it takes.
#include <QLabel>

#include <fmt/format.h>

#include "EditorWindowFixture.h"
#include "support/LoggedErrors.h"

namespace marvokel::video_editor::window_test {
namespace {

struct Unreadable {
  const char* id;    // the case's name
  const char* name;  // in the screenshot's name
  const char* file;
  // ffmpeg arguments that make it; none writes the text below instead.
  const char* ffmpeg;
  const char* text;
};

class PreviewCardTest : public PanelsWindowTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(PreviewCardTest, TheExplanationOfAnUnreadableFileIsShownWhole) {
  // Broken or stand-in files here are logged as the errors they are.
  test::AllowLoggedErrors expected_errors;
  const Unreadable& kind = GetParam();
  const fs::path movie = tree / kind.file;
  if (kind.ffmpeg) ASSERT_TRUE(test::make_media(movie, kind.ffmpeg));
  else ASSERT_TRUE(files::write_new_file(movie, kind.text));
  VideoEditorWindow::open(context, movie, true);
  const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
  window = handle ? handle->view<VideoEditorWindow>() : nullptr;
  ASSERT_NE(window, nullptr);
  window->commands().set_wallpaper_source_for_tests([] { return std::optional<std::string>(); });
  ASSERT_TRUE(test::run_until([&] { return window->playback().preview_load_state() == 3; }, kLong));

  for (const int width : {1280, 900, 760}) {
    SCOPED_TRACE(fmt::format("window {} px wide", width));
    window->resize(width, 800);
    settle();
    QWidget* preview = find(window, "video-editor-preview");
    auto* title = find<QLabel>(window, "video-preview-message-title");
    auto* text = find<QLabel>(window, "video-preview-message-text");
    ASSERT_TRUE(preview && title && text);
    EXPECT_EQ(title->text(), "Could not read this recording");
    EXPECT_EQ(text->text(), "The video file could not be decoded. Make sure FFmpeg is installed and the recording is "
                            "not damaged.");
    // Its lines get the height they need at the width they are given, and
    // all of it lies inside the preview.
    ASSERT_TRUE(text->wordWrap());
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    const QRect shown(text->mapTo(preview, QPoint(0, 0)), text->size());
    EXPECT_TRUE(preview->rect().contains(shown)) << "the text at " << shown.x() << "," << shown.y() << " "
                                                 << shown.width() << "x" << shown.height();
    window->grab().save(QString::fromStdString(
        (artifacts_dir() / fmt::format("video-preview-unreadable-{}-{}.png", kind.name, width)).string()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreviewCardTest,
    ::testing::Values(Unreadable{"ZeroBytes", "empty", "empty.mp4", nullptr, ""},
                      Unreadable{"Text", "text", "notes.mp4", nullptr, "These are notes, not a movie.\n"},
                      Unreadable{"AudioOnly", "audio-only", "sound.mp4", "-f lavfi -i sine=f=440:d=2 -c:a aac", nullptr}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace marvokel::video_editor::window_test
