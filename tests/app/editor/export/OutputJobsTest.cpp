// The background parts of the editor's outputs on real files, a fake daemon
// and a local HTTP server: what gets written, sent and refused.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>

#include "app/daemon/DaemonClient.h"
#include "app/editor/export/PrintTask.h"
#include "app/editor/export/SaveTask.h"
#include "app/editor/export/SnapshotEncoding.h"
#include "app/editor/export/UploadTask.h"
#include "common/encoding/Base64.h"
#include "common/files/FileIo.h"
#include "support/FakeDaemon.h"
#include "support/HttpRecorder.h"
#include "support/QtApp.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::window {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 4 x 3 opaque screenshot with a marked corner.
editor::ExportSnapshot plain_snapshot() {
  auto image = std::make_shared<QImage>(4, 3, QImage::Format_RGBA8888_Premultiplied);
  image->fill(QColor(20, 40, 60));
  image->setPixelColor(3, 2, QColor(250, 10, 10));
  editor::ExportSnapshot snapshot;
  snapshot.image = image;
  snapshot.canvas_width = 4;
  snapshot.canvas_height = 3;
  return snapshot;
}

QImage decoded(const std::string& bytes) {
  test::qt_app();
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()))
      .convertToFormat(QImage::Format_RGBA8888);
}

// The save panel opens in the folder of the last save while it exists, else
// in the Pictures folder of the home, else in ".".
TEST(SaveJob, ThePanelStartsInTheLastSavesFolderElseInPictures) {
  test::qt_app();
  test::TempTree home;
  home.add({"Pictures/", "last/", "config/"});
  const test::ScopedEnv home_env{"HOME", home.root().string()};
  const test::ScopedEnv config_env{"XDG_CONFIG_HOME", (home / "config").string()};
  struct Case {
    std::string remembered;
    fs::path start;
  };
  for (const Case& c : {Case{(home / "last").string(), home / "last"}, Case{"", home / "Pictures"},
                        Case{(home / "gone").string(), home / "Pictures"},
                        Case{(home / "Pictures" / "a.png").string(), home / "Pictures"}}) {
    SCOPED_TRACE(c.remembered);
    EXPECT_EQ(save_start_folder(c.remembered), c.start);
  }
  fs::remove(home / "Pictures");
  EXPECT_EQ(save_start_folder(""), fs::path("."));
}

TEST(SaveJob, WritesThePngOrJpegTheFormatAsksFor) {
  test::TempTree tree;
  ASSERT_TRUE(save_job(plain_snapshot(), false, tree / "shot.png"));
  const auto png = files::read_file(tree / "shot.png").value();
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const QImage back = decoded(png);
  ASSERT_EQ(back.size(), QSize(4, 3));
  EXPECT_EQ(back.pixelColor(3, 2), QColor(250, 10, 10));
  EXPECT_EQ(back.pixelColor(0, 0), QColor(20, 40, 60));

  // The bytes follow the format, the name stays as chosen: the "jpeg"
  // format with a ".png" name writes JPEG bytes under that name.
  auto saved = save_job(plain_snapshot(), true, tree / "named.png");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(saved->has_value());  // no warning
  EXPECT_FALSE(fs::exists(tree / "named.jpg"));
  const auto jpeg = files::read_file(tree / "named.png").value();
  EXPECT_EQ(jpeg.substr(0, 3), std::string("\xFF\xD8\xFF", 3));
  EXPECT_EQ(decoded(jpeg).size(), QSize(4, 3));
  ASSERT_TRUE(save_job(plain_snapshot(), false, tree / "plain"));
  EXPECT_EQ(files::read_file(tree / "plain").value().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(SaveJob, TransparentAreasOfAJpegAreWhite) {
  test::TempTree tree;
  auto snapshot = plain_snapshot();
  auto image = std::make_shared<QImage>(16, 16, QImage::Format_RGBA8888_Premultiplied);
  image->fill(Qt::transparent);
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) image->setPixelColor(x, y, QColor(20, 40, 200));
  snapshot.image = image;
  snapshot.canvas_width = 16;
  snapshot.canvas_height = 16;
  ASSERT_TRUE(save_job(std::move(snapshot), true, tree / "clear.jpg"));
  const QImage back = decoded(files::read_file(tree / "clear.jpg").value());
  ASSERT_EQ(back.size(), QSize(16, 16));
  const QColor clear = back.pixelColor(2, 8), solid = back.pixelColor(13, 8);
  EXPECT_GE(std::min({clear.red(), clear.green(), clear.blue()}), 245) << clear.name().toStdString();
  EXPECT_NEAR(solid.blue(), 200, 8);
  EXPECT_NEAR(solid.red(), 20, 8);
}

TEST(SaveJob, RefusesDestinationsThatAreNoRegularFile) {
  test::TempTree tree;
  tree.add({"folder/"});
  ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
  for (const fs::path& target : {tree / "folder", tree / "pipe"}) {
    SCOPED_TRACE(target);
    auto saved = save_job(plain_snapshot(), false, target);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().rfind(target.string() + ": ", 0), 0u) << saved.error();
  }
  EXPECT_TRUE(fs::is_directory(tree / "folder"));
  EXPECT_TRUE(fs::is_empty(tree / "folder"));
  EXPECT_TRUE(fs::is_fifo(tree / "pipe"));
}

TEST(SaveJob, AFailedSaveLeavesTheOldFileAsItWas) {
  test::TempTree tree;
  ASSERT_TRUE(files::write_file_nofollow(tree / "kept.png", "old content"));
  // A pixel buffer of 0 x 0 cannot be encoded: the file is never touched.
  editor::ExportSnapshot empty;
  empty.image = std::make_shared<QImage>();
  auto saved = save_job(std::move(empty), false, tree / "kept.png");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().rfind((tree / "kept.png").string() + ": ", 0), 0u);
  EXPECT_EQ(files::read_file(tree / "kept.png").value(), "old content");
}

TEST(SnapshotEncoding, OnlyABareOpaqueOrTranslucentSourceEncodesWithoutComposing) {
  // Translucent pixels are kept as they are in the PNG.
  auto snapshot = plain_snapshot();
  auto translucent = std::make_shared<QImage>(*snapshot.image);
  translucent->setPixelColor(0, 0, QColor(255, 0, 0, 128));
  snapshot.image = translucent;
  auto png = exporting::encode_image(snapshot, false);
  ASSERT_TRUE(png) << png.error();
  const QImage back = decoded(std::string(png->begin(), png->end()));
  EXPECT_EQ(back.pixelColor(0, 0).alpha(), 128);

  // A backdrop goes through the composition: the padding surrounds the image.
  auto padded = plain_snapshot();
  padded.wallpaper.padding = 20;
  auto composed = exporting::encode_image(padded, false);
  ASSERT_TRUE(composed) << composed.error();
  const QImage framed = decoded(std::string(composed->begin(), composed->end()));
  EXPECT_EQ(framed.width(), padded.image->width() + 2 * int(20 * padded.pixel_scale));
  EXPECT_EQ(framed.height(), padded.image->height() + 2 * int(20 * padded.pixel_scale));
}

TEST(SnapshotEncoding, CanvasSidesAreTruncatedAndClamped) {
  struct Case {
    float value;
    std::uint32_t side;
  };
  for (const auto& c : std::vector<Case>{{-3.0f, 0}, {5e9f, 4294967295u}, {12.9f, 12}, {std::nanf(""), 0}}) {
    EXPECT_EQ(editor::snapshot_dimension(c.value), c.side) << c.value;
  }
}

TEST(PrintJob, SendsTheScreenshotAsBase64PngToTheDaemon) {
  test::FakeDaemon fake("ready\nread\nreply 1 {}\nhang");
  daemon::DaemonClientOptions options;
  options.timings.quit_grace = 50ms;
  options.diagnostics = [](const std::string&) {};
  auto client = daemon::DaemonClient::create(test::FakeDaemon::program(), std::move(options));
  ASSERT_TRUE(print_request(plain_snapshot(), client));
  client->shutdown();  // sends the quit request after it
  ASSERT_EQ(fake.receivedMethods().at(0), "print image");
  const auto params = json::Json::parse(fake.received().at(0)).at("params");
  const auto png = encoding::base64_decode(params.at("imageBase64").get<std::string>());
  ASSERT_TRUE(png);
  EXPECT_EQ(decoded(std::string(png->begin(), png->end())).pixelColor(3, 2), QColor(250, 10, 10));
}

TEST(UploadJob, UploadsThePngUnderItsNameAndGivesTheLink) {
  test::HttpRecorder server({.status = 200, .body = R"({"url":"https://cdn.example/shot.png"})"});
  config::CloudConfig cloud;
  cloud.enabled = true;
  cloud.active_provider = "rest";
  cloud.rest.url = server.base_url() + "/upload";
  cloud.rest.file_field_name = "file";
  cloud.rest.response_url_path = "url";
  auto url = upload_job(plain_snapshot(), cloud, "Screenshot 2026-12-16 at 12.00.00.png", {});
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "https://cdn.example/shot.png");
  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "POST");
  EXPECT_EQ(request.at("path"), "/upload");

  // Upload turned off: the error the user sees, nothing sent.
  cloud.enabled = false;
  EXPECT_EQ(upload_job(plain_snapshot(), cloud, "x.png", {}).error(), "cloud upload is turned off in settings");
}

}  // namespace
}  // namespace marvokel::window
