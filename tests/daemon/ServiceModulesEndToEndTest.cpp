// Text, QR code, print and countdown requests as the app sends them: through
// the built daemon's stdin and stdout.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/PrivateDisplay.h"
#include "support/QtApp.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;
using namespace std::chrono_literals;

std::string request(const std::string& id, const std::string& module, const std::string& method, Json params = nullptr) {
  Json r{{"id", id}, {"module", module}, {"method", method}};
  if (!params.is_null()) r["params"] = std::move(params);
  return r.dump() + "\n";
}

Json success(const std::string& id, Json result) { return Json{{"id", id}, {"success", true}, {"result", result}}; }

// Two lines of text, "Meeting moved to Thursday" and "Room 12 on the third floor".
std::filesystem::path meetingNote(const TempTree& tree) {
  const auto text = tree / "text.png";
  const auto made = runProgram({"convert", "-size", "1000x240", "xc:white", "-font",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "-pointsize", "40", "-fill", "black",
                                "-annotate", "+40+90", "Meeting moved to Thursday", "-annotate", "+40+170",
                                "Room 12 on the third floor", text.string()});
  EXPECT_EQ(made.code, 0) << made.errors;
  return text;
}

TEST(ServiceModulesEndToEnd, ReadsTextAndQRCodesFromImageFiles) {
  TempTree tree;
  const auto text = meetingNote(tree);
  const auto qr = tree / "qr.png";
  ASSERT_EQ(runProgram({"qrencode", "-o", qr.string(), "https://example.com/a?b=c"}).code, 0);

  DaemonProcess daemon;
  daemon.expectReady();
  // Both go to the pool: the answers may come in either order.
  daemon.write(request("ocr", "ocr", "recognize", {{"imagePath", text.string()}}));
  daemon.write(request("qr", "qrcode", "detect", {{"imagePath", qr.string()}}));
  std::map<std::string, Json> answers;
  for (int i = 0; i < 2; ++i) {
    // Seconds alone; much longer while the whole suite runs.
    Json answer = daemon.readJson(60s);
    answers[answer.value("id", "")] = answer;
  }
  EXPECT_EQ(answers["ocr"], success("ocr", {{"text", "Meeting moved to Thursday\nRoom 12 on the third floor"}}));
  EXPECT_EQ(answers["qr"], success("qr", {{"payload", "https://example.com/a?b=c"}}));

  daemon.write(request("bad", "ocr", "recognize", {{"imagePath", 42}}));
  EXPECT_EQ(daemon.readJson()["error"], (Json{{"code", "INVALID_PARAMS"}, {"message", "Missing imagePath parameter"}}));
}

// The names of a process's threads, one per line.
std::string threadNames(pid_t pid) {
  std::string names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += name + "\n";
  }
  return names;
}

// Recognitions run side by side on the request pool, each on its own thread:
// Tesseract's OpenMP teams would only spin against each other. The test run
// limits OpenMP for every program, so this daemon is started without that.
TEST(ServiceModulesEndToEnd, RecognitionsAtOnceStartNoThreadsBeyondOneEach) {
  TempTree tree;
  const auto text = meetingNote(tree);
  DaemonProcess daemon({find_on_path("env"), "-u", "OMP_THREAD_LIMIT", builtProgram("marvokel-daemon")});
  daemon.expectReady();
  constexpr int kRequests = 6;
  for (int i = 0; i < kRequests; ++i)
    daemon.write(request("r" + std::to_string(i), "ocr", "recognize", {{"imagePath", text.string()}}));
  for (int i = 0; i < kRequests; ++i) {
    const Json answer = daemon.readJson(60s);
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
  }
  // The pool's threads are named so; an OpenMP team's threads take their starter's name.
  const std::string names = threadNames(daemon.pid());
  std::size_t pooled = 0;
  for (std::size_t at = names.find("Thread (pooled)\n"); at != std::string::npos;
       at = names.find("Thread (pooled)\n", at + 1))
    ++pooled;
  EXPECT_LE(pooled, static_cast<std::size_t>(kRequests)) << names;
}

std::string mappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

// The media, sound and desktop-settings libraries stay unloaded until a
// request needs them: the daemon's start does not wait for the dynamic loader
// to map them, nor does an idle daemon hold their pages.
TEST(ServiceModulesEndToEnd, MediaLibrariesAreMappedOnlyOnceARequestNeedsThem) {
  TempTree tree;
  const auto qr = tree / "qr.png";
  ASSERT_EQ(runProgram({"qrencode", "-o", qr.string(), "lazy"}).code, 0);

  DaemonProcess daemon;
  daemon.expectReady();
  // The request after which each library is mapped. GIO is the desktop
  // settings' (in a GNOME session), but the media libraries bring it along.
  const struct {
    const char* file;
    const char* neededBy;
  } libraries[] = {
      {"marvokel-media.so", "qr"},
      {"libavcodec.so", "qr"},
      {"libavformat.so", "qr"},
      {"libswscale.so", "qr"},
      {"libswresample.so", "qr"},
      {"libtesseract.so", "qr"},
      {"libZXing.so", "qr"},
      {"libpulse.so", "microphones"},
      {"libsndfile.so", "microphones"},
      {"libgio-2.0.so", "qr"},
  };
  const std::string atReady = mappedFiles(daemon.pid());
  ASSERT_NE(atReady.find("libQt6Core.so"), std::string::npos) << "the check sees what is mapped";
  for (const auto& library : libraries) {
    EXPECT_EQ(atReady.find(library.file), std::string::npos) << library.file;
  }

  // What must be mapped once the requests `done` have been answered.
  const auto mappedAfter = [&](std::initializer_list<std::string_view> done) {
    const std::string mapped = mappedFiles(daemon.pid());
    for (const auto& library : libraries) {
      const bool loaded = std::ranges::find(done, library.neededBy) != done.end();
      EXPECT_EQ(mapped.find(library.file) != std::string::npos, loaded) << library.file << " after " << done.size();
    }
  };
  daemon.write(request("qr", "qrcode", "detect", {{"imagePath", qr.string()}}));
  EXPECT_EQ(daemon.readJson(60s), success("qr", {{"payload", "lazy"}}));
  mappedAfter({"qr"});
  // Listing microphones asks the sound server, whether or not one answers.
  daemon.write(request("microphones", "media-devices", "list", {{"kinds", Json::array({"microphone"})}}));
  const Json listed = daemon.readJson(30s);
  EXPECT_EQ(listed["id"], "microphones") << listed.dump();
  mappedAfter({"qr", "microphones"});
}

// A daemon without its media module beside it still starts, and the requests
// that need the module say why they cannot be served.
TEST(ServiceModulesEndToEnd, WithoutTheMediaModuleItsRequestsAnswerWhy) {
  TempTree tree;
  const auto image = tree / "image.png";
  ASSERT_EQ(runProgram({"qrencode", "-o", image.string(), "x"}).code, 0);
  const auto alone = tree / "alone";
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(builtProgram("marvokel-daemon"), alone / "marvokel-daemon");

  DaemonProcess daemon({(alone / "marvokel-daemon").string()});
  daemon.expectReady();
  const struct {
    const char* module;
    const char* method;
    const char* code;
  } requests[] = {{"ocr", "recognize", "OCR_FAILED"}, {"qrcode", "detect", "QR_DETECTION_FAILED"}};
  for (const auto& r : requests) {
    daemon.write(request(r.module, r.module, r.method, {{"imagePath", image.string()}}));
    const Json answer = daemon.readJson();
    EXPECT_EQ(answer.value("id", ""), r.module);
    EXPECT_EQ(answer["error"].value("code", ""), r.code) << answer.dump();
    const std::string message = answer["error"].value("message", "");
    EXPECT_TRUE(message.starts_with("media support could not be loaded: ")) << message;
    EXPECT_NE(message.find((alone / "marvokel-media.so").string()), std::string::npos) << message;
  }
}

TEST(ServiceModulesEndToEnd, CountdownCompletesAfterItsSecondsAndAClickCancelsIt) {
  ensureApplication();
  DaemonProcess daemon;
  daemon.expectReady();
  const Json show{{"x", 240}, {"y", 180}, {"duration", 3}, {"color", "#2255CC"}, {"foregroundColor", "#FFFFFF"}};

  const auto start = std::chrono::steady_clock::now();
  daemon.write(request("s1", "timer-control", "show", show));
  EXPECT_EQ(daemon.readJson(), success("s1", {{"visible", true}}));
  EXPECT_EQ(daemon.readJson(5s), (Json{{"event", "timer-control:completed"}}));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GT(elapsed, 2700ms);
  EXPECT_LT(elapsed, 3300ms);

  Json longer = show;
  longer["duration"] = 30;
  daemon.write(request("s2", "timer-control", "show", longer));
  EXPECT_EQ(daemon.readJson(), success("s2", {{"visible", true}}));
  // A real click in the middle of the 140 x 52 button, once the panel is mapped there.
  ASSERT_TRUE(waitUntil([&] {
    return runXdotool({"search", "--onlyvisible", "--pid", std::to_string(daemon.pid())}).code == 0;
  }));
  const auto click = runXdotool({"mousemove", "--sync", "310", "206", "click", "1"});
  ASSERT_EQ(click.code, 0) << click.errors;
  EXPECT_EQ(daemon.readJson(), (Json{{"event", "timer-control:cancel"}}));
  daemon.write(request("h", "timer-control", "hide"));
  EXPECT_EQ(daemon.readJson(), success("h", {{"visible", false}}));  // one cancel only, then the answer
  runProgram({"xdotool", "mousemove", "0", "0"});
}

TEST(ServiceModulesEndToEnd, PrintAnswersFirstThenKeepsThePrintPanelOpen) {
  ensureApplication();
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));

  DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(request("p", "print", "image", {{"imageBase64", png.toBase64().toStdString()}}));
  EXPECT_EQ(daemon.readJson(), success("p", {{"success", true}}));
  // The panel is a window of the daemon's own; other requests are still answered while it is open.
  EXPECT_TRUE(waitUntil([&] {
    return runXdotool({"search", "--onlyvisible", "--pid", std::to_string(daemon.pid())}).code == 0;
  }));
  daemon.write(request("h", "timer-control", "hide"));
  EXPECT_EQ(daemon.readJson(), success("h", {{"visible", false}}));
}

}  // namespace
}  // namespace marvokel::test
