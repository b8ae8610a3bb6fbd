// Images into the editor: loading files, storing clipboard images as new
// screenshots, and captures rendered for the clipboard.
#include <gtest/gtest.h>

#include <span>

#include <QBuffer>
#include <QImage>

#include "app/editor/open/ClipboardImage.h"
#include "app/editor/open/LoadImageFile.h"
#include "app/editor/open/RenderForClipboard.h"
#include "common/files/FileIo.h"
#include "support/QtApp.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::open {
namespace {

namespace fs = std::filesystem;

// A 3 x 2 picture with distinct pixels, one of them half transparent.
QImage sample() {
  QImage image(3, 2, QImage::Format_RGBA8888);
  image.fill(QColor(10, 120, 200));
  image.setPixelColor(2, 1, QColor(250, 20, 30, 128));
  return image;
}

std::string encoded(const QImage& image, const char* format) {
  test::qt_app();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

std::vector<std::uint8_t> as_bytes(const std::string& text) { return {text.begin(), text.end()}; }

QImage decode_png(std::span<const std::uint8_t> png) {
  return QImage::fromData(png.data(), int(png.size()), "PNG").convertToFormat(QImage::Format_RGBA8888);
}

TEST(LoadImageFile, GivesStraightPixelsADisplayImageAndNoTilesForSmallImages) {
  test::TempTree tree;
  ASSERT_TRUE(files::write_file_nofollow(tree / "shot.png", encoded(sample(), "PNG")));
  auto image = load_image_file(tree / "shot.png");
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->pixels.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(image->pixels.pixelColor(2, 1), QColor(250, 20, 30, 128));
  ASSERT_NE(image->ui_image, nullptr);
  EXPECT_EQ(image->ui_image->pixels.pixelColor(2, 1), QColor(250, 20, 30, 128));
  EXPECT_TRUE(image->tiles.empty());
}

TEST(LoadImageFile, TheContentDecidesTheFormatAndFailuresCarryTheDecodersText) {
  test::TempTree tree;
  // JPEG bytes under a PNG name load as JPEG.
  ASSERT_TRUE(files::write_file_nofollow(tree / "a.png", encoded(sample(), "JPEG")));
  auto jpeg = load_image_file(tree / "a.png");
  ASSERT_TRUE(jpeg) << jpeg.error();
  EXPECT_EQ(jpeg->pixels.size(), QSize(3, 2));

  auto missing = load_image_file(tree / "missing.png");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();

  ASSERT_TRUE(files::write_file_nofollow(tree / "broken.png", std::string("\x89PNG\r\n\x1a\n garbage", 17)));
  auto broken = load_image_file(tree / "broken.png");
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().empty());

  ASSERT_TRUE(files::write_file_nofollow(tree / "notes.txt", "plain text"));
  auto unknown = load_image_file(tree / "notes.txt");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "The file extension txt was not recognized as an image format");
}

TEST(ClipboardImage, IsStoredAsAUniquelyNamedPngInTheScreenshotsFolder) {
  test::TempTree tree;
  tree.add({"shots/Screenshot.png", "shots/Screenshot (1).png"});
  const std::string jpeg = encoded(sample(), "JPEG");
  auto opened = open_clipboard_image({as_bytes(jpeg), (tree / "shots").string(), "Screenshot.png"});
  ASSERT_TRUE(opened) << with_causes(opened.error());
  EXPECT_EQ(opened->path, tree / "shots" / "Screenshot (2).png");
  ASSERT_TRUE(opened->image) << opened->image.error();
  EXPECT_EQ(opened->image->pixels.size(), QSize(3, 2));
  // Stored as PNG whatever the clipboard held, and nothing temporary left.
  auto stored = files::read_file(opened->path);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::size_t files_in_folder = 0;
  for (const auto& entry : fs::directory_iterator(tree / "shots")) {
    ++files_in_folder;
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
  EXPECT_EQ(files_in_folder, 3u);
}

TEST(ClipboardImage, WithoutAUsableFolderGoesToMarvokelInPictures) {
  test::TempTree tree;
  test::ScopedEnv home("HOME", tree.root().string());
  test::ScopedEnv user_dirs("XDG_CONFIG_HOME", (tree / "config").string());
  const std::vector<std::uint8_t> png = as_bytes(encoded(sample(), "PNG"));
  for (const std::string& folder : {std::string(), (tree / "no such folder").string()}) {
    SCOPED_TRACE(folder);
    auto opened = open_clipboard_image({png, folder, "clip.png"});
    ASSERT_TRUE(opened) << with_causes(opened.error());
    EXPECT_EQ(opened->path.parent_path(), tree / "Pictures" / "Marvokel");
  }
  EXPECT_FALSE(fs::exists(tree / "no such folder"));
}

TEST(ClipboardImage, BytesThatAreNoImageSayWhyWithTheDecodersCause) {
  test::TempTree tree;
  auto opened = open_clipboard_image({as_bytes("just some text"), tree.root().string(), "clip.png"});
  ASSERT_FALSE(opened);
  const std::string text = with_causes(opened.error());
  EXPECT_EQ(text.rfind("The clipboard image could not be decoded: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("The clipboard image could not be decoded: ").size());
  EXPECT_TRUE(fs::is_empty(tree.root()));
}

TEST(ClipboardImage, AFolderThatCannotBeMadeNamesItOnce) {
  test::TempTree tree;
  tree.add({"blocker"});  // a file where the folder should go
  const auto folder = tree / "blocker" / "inside";
  // The setting names an existing folder only when it is one; give the
  // fallback a home whose Pictures is blocked by a file.
  test::ScopedEnv home("HOME", (tree / "blocker").string());
  test::ScopedEnv user_dirs("XDG_CONFIG_HOME", (tree / "config").string());
  auto opened = open_clipboard_image({as_bytes(encoded(sample(), "PNG")), folder.string(), "clip.png"});
  ASSERT_FALSE(opened);
  const std::string text = with_causes(opened.error());
  EXPECT_EQ(text.rfind("Could not prepare a screenshot in ", 0), 0u) << text;
  EXPECT_EQ(text.find("Could not prepare", 1), std::string::npos) << text;
}

TEST(RenderForClipboard, CopiesTheCaptureAsPngOrSaysWhyNot) {
  test::TempTree tree;
  ASSERT_TRUE(files::write_file_nofollow(tree / "shot.jpg", encoded(sample(), "JPEG")));
  ASSERT_TRUE(files::write_file_nofollow(tree / "broken.png", "not an image"));
  auto png = render_capture_for_clipboard(tree / "shot.jpg", std::nullopt, 2.0f);
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ(decode_png(*png).size(), QSize(3, 2));
  EXPECT_EQ(render_capture_for_clipboard(tree / "gone.png", std::nullopt, 1.0f).error(),
            "could not read " + (tree / "gone.png").string());
  EXPECT_EQ(render_capture_for_clipboard(tree / "broken.png", std::nullopt, 1.0f).error(),
            "could not decode the capture");
  EXPECT_EQ(finish_clipboard_png(std::unexpected(std::string("boom"))).error(),
            "could not prepare the clipboard image: boom");
}

}  // namespace
}  // namespace marvokel::open
