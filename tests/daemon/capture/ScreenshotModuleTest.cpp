// The screenshot and freeze-screen modules in process, against a scripted screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <future>

#include <QImageReader>

#include "common/files/FileIo.h"
#include "common/os/UniqueFd.h"
#include "daemon/capture/FreezeScreenModule.h"
#include "daemon/capture/ScreenshotModule.h"
#include "daemon/capture/SyntheticCaptureSource.h"
#include "support/LoggedErrors.h"
#include "support/RecordingLineWriter.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using test::filled;

protocol::Params params(const Json& object) {
  protocol::Params p;
  for (const auto& [key, value] : object.items()) p.emplace(key, protocol::AnyCodable(value));
  return p;
}

class ScreenshotModuleTest : public ::testing::Test {
 protected:
  // Runs one request and waits for its one answer (the module's jobs end with it).
  Json run(const std::string& method, const std::optional<Json>& p) {
    test::RecordingLineWriter out;
    {
      ScreenshotModule module(out, source, store, registry);
      module.handle(method, p ? std::optional(params(*p)) : std::nullopt, "r");
    }
    EXPECT_EQ(registry.count, 0);
    return out.single();
  }
  Json errorOf(const std::string& method, const Json& p) { return run(method, p)["error"]; }

  std::shared_ptr<test::SyntheticCaptureSource> source = std::make_shared<test::SyntheticCaptureSource>();
  FrozenFrameStore store;
  test::CountingRegistry registry;
  test::TempTree tree;
};

Json area(Json extra = Json::object()) {
  Json p{{"path", "/nonexistent/x.png"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
  for (const auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

TEST_F(ScreenshotModuleTest, CaptureAreaValidationAnswersTheFirstBadParameter) {
  const std::string combined =
      "A destination path and a capture area with a positive width and height are required";
  const Json missingX = [] {
    Json p = area();
    p.erase("x");
    return p;
  }();
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), combined},
      {area({{"width", 0}}), combined},
      {area({{"height", -3}}), combined},
      {missingX, combined},
      {area({{"y", "3"}}), combined},
      {area({{"path", 5}}), combined},
      {area({{"windowId", 0}}), "Invalid window id"},
      {area({{"windowId", 4294967296LL}}), "Invalid window id"},
      {area({{"windowId", 2.5}}), "Invalid window id"},
      {area({{"windowId", true}}), "Invalid window id"},
      {area({{"windowId", 0}, {"displayId", -1}}), "Invalid window id"},
      {area({{"excludedWindowIds", 4}}), "Invalid excluded window ids"},
      {area({{"excludedWindowIds", {4, 0}}}), "Invalid excluded window ids"},
      {area({{"excludedWindowIds", {4, "5"}}}), "Invalid excluded window ids"},
      {area({{"displayId", -1}}), "Invalid display id"},
      {area({{"displayId", 4294967296LL}}), "Invalid display id"},
      {area({{"displayId", "1"}}), "Invalid display id"},
      // Cut at the NUL, the path would name another file; relative to the
      // daemon's working folder, it would land anywhere.
      {area({{"path", std::string("/tmp/shot\0.png", 14)}}),
       R"(path: invalid value: string "/tmp/shot\u0000.png", expected an absolute path)"},
      {area({{"path", "shot.png"}}), R"(path: invalid value: string "shot.png", expected an absolute path)"},
      // Flags are flags, and coordinates stay within what the screen can address.
      {area({{"cached", 1}}), "cached: invalid type: integer `1`, expected a boolean"},
      {area({{"x", 1e300}}), combined},
  };
  for (const auto& [p, message] : cases) {
    EXPECT_EQ(errorOf("capture-area", p), (Json{{"code", "INVALID_PARAMS"}, {"message", message}})) << p.dump();
  }
  EXPECT_EQ(run("capture-area", std::nullopt)["error"]["message"], combined);

  // Null stands for absent; 0 is a display id; duplicates merge.
  const auto ok = parseCaptureArea(
      params(area({{"windowId", nullptr}, {"excludedWindowIds", {7, 7, 8}}, {"displayId", 0}, {"cached", nullptr}})));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_FALSE(ok->windowId);
  EXPECT_EQ(ok->excludedWindowIds, (std::set<std::uint32_t>{7, 8}));
  EXPECT_EQ(ok->displayId, 0u);
  EXPECT_FALSE(ok->cached) << "null stands for absent";
  EXPECT_TRUE(parseCaptureArea(params(area({{"excludedWindowIds", nullptr}, {"windowId", 4294967295LL}}))));
}

TEST_F(ScreenshotModuleTest, CaptureWindowValidationAndUnknownMethods) {
  const std::string message = "A destination path and a window id are required";
  for (const Json& p : {Json::object(), Json{{"path", "/x.png"}}, Json{{"path", "/x.png"}, {"windowId", 0}},
                        Json{{"path", "/x.png"}, {"windowId", nullptr}}, Json{{"path", "/x.png"}, {"windowId", 1.5}},
                        Json{{"path", "/x.png"}, {"windowId", false}}, Json{{"windowId", 5}}}) {
    EXPECT_EQ(errorOf("capture-window", p), (Json{{"code", "INVALID_PARAMS"}, {"message", message}})) << p.dump();
  }
  EXPECT_EQ(errorOf("capture-window", Json{{"path", std::string("/tmp/w\0.png", 11)}, {"windowId", 5}}),
            (Json{{"code", "INVALID_PARAMS"},
                  {"message", R"(path: invalid value: string "/tmp/w\u0000.png", expected an absolute path)"}}));
  EXPECT_EQ(errorOf("capture-screen", Json::object()),
            (Json{{"code", "METHOD_NOT_FOUND"}, {"message", "Unknown method: capture-screen"}}));
}

TEST_F(ScreenshotModuleTest, CachedCropIsWrittenAsPngWithoutTouchingTheScreen) {
  store.store({filled(200, 100, Qt::blue), {0, 0, 100, 50}, 2});
  const std::string path = tree / "crop.png";
  const Json answer = run("capture-area", area({{"path", path}, {"x", 10}, {"cached", true}, {"windowId", 9}}));
  // The window's live image has another size than the crop: the crop goes out unshaped.
  EXPECT_EQ(answer, (Json{{"id", "r"}, {"success", true}, {"result", {{"path", path}, {"width", 20}, {"height", 20}}}}));
  QImage written(QString::fromStdString(path));
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(written.size(), QSize(20, 20));
  EXPECT_EQ(written.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_TRUE(source->calls().screen.empty());
  EXPECT_EQ(registry.deepest, 0) << "no registry bracket on the frozen path";
}

TEST_F(ScreenshotModuleTest, LiveCapturesChooseTheirRouteAndReportFailures) {
  source->displayList = {{11, {0, 0, 100, 100}, 1.0}, {22, {100, 0, 100, 100}, 1.0}};
  const std::string path = tree / "live.png";

  // Cached but nothing frozen: live, unfiltered with nothing to leave out.
  EXPECT_EQ(run("capture-area", area({{"path", path}, {"cached", true}}))["result"]["width"], 10);
  ASSERT_EQ(source->calls().screen.size(), 1u);
  EXPECT_EQ(registry.deepest, 1);

  // A registered daemon window makes it filtered: within one display the display route.
  registry.ids = {900};
  source->shareable = std::set<std::uint32_t>{900};
  EXPECT_TRUE(run("capture-area", area({{"path", path}}))["success"]);
  EXPECT_EQ(source->calls().geometries.size(), 1u);
  EXPECT_EQ(registry.deepest, 2) << "the display route brackets itself inside the outer bracket";

  // Across two displays: the window list.
  source->onScreen = std::vector<std::optional<std::int64_t>>{900, 5};
  EXPECT_TRUE(run("capture-area", area({{"path", path}, {"x", 95}}))["success"]);
  EXPECT_EQ(source->calls().windowIds.back(), std::vector<std::uint32_t>{5});

  // A route's error reaches the app as its description.
  source->onScreen = std::vector<std::optional<std::int64_t>>{900};
  EXPECT_EQ(run("capture-area", area({{"path", path}, {"x", 95}}))["error"],
            (Json{{"code", "CAPTURE_FAILED"}, {"message", "Could not verify the capture window list"}}));

  // A screen that cannot leave windows out refuses rather than show them.
  source->excludes = false;
  EXPECT_EQ(run("capture-area", area({{"path", path}}))["error"],
            (Json{{"code", "CAPTURE_FAILED"},
                  {"message", "Cannot exclude capture controls without the X Composite extension"}}));
  source->excludes = true;

  // An unwritable path: the answer is the fixed text.
  {
    test::AllowLoggedErrors unwritable;
    EXPECT_EQ(run("capture-area", area({{"path", (tree / "missing" / "x.png").string()}}))["error"],
              (Json{{"code", "CAPTURE_FAILED"}, {"message", "Failed to capture the area"}}));
  }
  EXPECT_EQ(run("capture-window", Json{{"path", path}, {"windowId", 4}})["error"],
            (Json{{"code", "CAPTURE_FAILED"}, {"message", "Failed to capture the window"}}));
}

TEST(PngWriteTest, WritesWholeFilesAndNeverThroughALink) {
  test::TempTree tree;
  const auto path = tree / "shot.png";
  tree.add({"shot.png"});  // the app creates the file empty first
  ASSERT_TRUE(writePng(filled(3, 2, Qt::green), path));
  QImageReader reader(QString::fromStdString(path.string()));
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.read().pixelColor(2, 1), QColor(Qt::green));

  const auto target = tree / "target";
  tree.add({"target"});
  const auto before = files::read_file(target);
  std::filesystem::create_symlink(target, tree / "link.png");
  EXPECT_FALSE(writePng(filled(3, 2, Qt::green), tree / "link.png"));
  EXPECT_EQ(files::read_file(target), before);
}

TEST(PngWriteTest, EachRefusalNamesItsCauseAndLeavesNothingBehind) {
  test::TempTree tree;
  tree.add({"folder/", "target"});
  std::filesystem::create_symlink(tree / "target", tree / "link.png");
  ASSERT_EQ(::mkfifo((tree / "fifo.png").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {tree / "missing" / "x.png", "the folder does not exist"},
      {tree / "folder", "the destination is not a regular file"},
      {tree / "link.png", "the destination is not a regular file"},
      {tree / "fifo.png", "the destination is not a regular file"},
      {(tree / "cut").string() + std::string(1, '\0') + ".png", "the path contains a NUL character"},
  };
  for (const auto& [path, cause] : cases) {
    auto written = writePng(filled(3, 2, Qt::green), path);
    ASSERT_FALSE(written) << path;
    EXPECT_EQ(written.error(), cause) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(tree / "cut"));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.root())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"folder", "target", "link.png", "fifo.png"}));
}

// A write that runs out of room (here the file size limit) leaves the old
// file whole and no temporary file.
TEST(PngWriteTest, AFailedWriteKeepsTheFileItWouldHaveReplaced) {
  test::TempTree tree;
  const auto path = tree / "shot.png";
  const std::string old(512, 'o');
  ASSERT_TRUE(files::write_new_file(path, old, 0640));
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limited = saved;
  limited.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  QImage noisy(200, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) noisy.setPixel(x, y, static_cast<QRgb>((x * 7919u + y * 104729u) * 2654435761u));
  auto written = writePng(noisy, path);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "there is no space left for the file");
  EXPECT_EQ(files::read_file(path), old);
  EXPECT_EQ(test::file_mode(path), 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 1);

  // Room again: the whole new file replaces the old one, a capture for its
  // user alone whatever the old one allowed.
  ASSERT_TRUE(writePng(noisy, path));
  EXPECT_EQ(QImage(QString::fromStdString(path.string())).pixel(3, 5), noisy.pixel(3, 5));
  EXPECT_EQ(test::file_mode(path), 0600u);
}

// Whatever layout the image comes in, the file holds its straight colours,
// with an alpha channel exactly when some pixel is not opaque (the last
// pixel of the last row counts too).
TEST(PngWriteTest, KeepsColoursAndAlphaOnlyWhereAPixelIsTranslucent) {
  struct Case {
    const char* name;
    QImage::Format format;
    bool translucentCorner;
    bool alphaInFile;
  };
  const Case cases[] = {
      {"RGBA opaque", QImage::Format_RGBA8888, false, false},
      {"RGBA last pixel translucent", QImage::Format_RGBA8888, true, true},
      {"premultiplied ARGB translucent", QImage::Format_ARGB32_Premultiplied, true, true},
      {"premultiplied ARGB opaque", QImage::Format_ARGB32_Premultiplied, false, false},
      {"RGBX", QImage::Format_RGBX8888, false, false},
      {"RGB32", QImage::Format_RGB32, false, false},
  };
  test::TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image(37, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x * 6, y * 50, 255 - x * 3, 255));
    if (c.translucentCorner) image.setPixel(36, 4, qRgba(200, 100, 50, 128));
    const QImage given = image.convertToFormat(c.format);
    const auto path = tree / "shot.png";
    ASSERT_TRUE(writePng(given, path));
    const QImage read(QString::fromStdString(path.string()));
    ASSERT_EQ(read.size(), given.size());
    EXPECT_EQ(read.hasAlphaChannel(), c.alphaInFile);
    const QImage want = given.convertToFormat(QImage::Format_ARGB32);
    const QImage got = read.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << x << "," << y;
  }
}

TEST(PngWriteTest, AFifoWithoutAReaderFailsInsteadOfHanging) {
  test::TempTree tree;
  const auto fifo = tree / "shot.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto write = std::async(std::launch::async, [&] { return writePng(filled(3, 2, Qt::green), fifo); });
  if (write.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the stuck writer go before failing.
    os::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    write.get();
    FAIL() << "writing to a FIFO nobody reads did not return";
  }
  EXPECT_FALSE(write.get());
}

TEST(FreezePrewarmTest, CapturesThePrimaryDisplayOnceWhenThereIsOne) {
  auto source = std::make_shared<test::SyntheticCaptureSource>();
  FrozenFrameStore store;
  test::CountingRegistry registry;
  registry.ids = {900};
  auto prewarm = [&] {
    test::RecordingLineWriter out;
    {
      FreezeScreenModule module(out, source, store, registry);
      module.handle("prewarm", std::nullopt, "p");
    }
    return out.single()["result"];
  };
  EXPECT_EQ(prewarm(), (Json{{"prewarmed", false}}));
  EXPECT_TRUE(source->calls().screen.empty());

  source->displayList = {{11, {0, 0, 300, 200}, 1.0}, {22, {300, 0, 100, 100}, 1.0}};
  EXPECT_EQ(prewarm(), (Json{{"prewarmed", true}}));
  const auto calls = source->calls();
  ASSERT_EQ(calls.screen.size(), 1u);
  EXPECT_EQ(calls.screen[0], QRectF(0, 0, 300, 200));
  EXPECT_EQ(calls.leftOut[0], (std::set<std::uint32_t>{900}));
  EXPECT_TRUE(store.crop({0, 0, 10, 10}) == std::nullopt) << "a prewarm freezes nothing";
}

TEST(FreezeTimingTest, SecondsInShortestForm) {
  EXPECT_EQ(freezeTimingLine(0.0123, 0.0246, 2),
            "[freeze-timing] capture=0.0123s present=0.0123s total=0.0246s displays=2\n");
  EXPECT_EQ(freezeTimingLine(1.5e-05, 1.5e-05, 0), "[freeze-timing] capture=1.5e-05s present=0s total=1.5e-05s displays=0\n");
}

}  // namespace
}  // namespace marvokel::daemon
