// Upload and print as a user starts them on the live editor window: the
// title bar's cloud button against a real S3 server, and Ctrl+P through the
// daemon's print panel to the file printer. What comes out is checked: the
// object the link fetches, the pages of the printed file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "EditorWindowFixture.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/daemon/DaemonClient.h"
#include "app/editor/actions/KeyBindings.h"
#include "app/intents/DesktopIconHider.h"
#include "app/main/Launch.h"
#include "app/system/Http.h"
#include "support/DaemonProcess.h"
#include "support/HttpRecorder.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"
#include "support/S3Server.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::editor {
namespace {

namespace fs = std::filesystem;
using namespace fixture;
using namespace std::chrono_literals;

const QColor kMark(0xFF, 0x3B, 0x30);

int colour_distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

std::shared_ptr<config::SettingsHandle> load_settings() {
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
  EXPECT_TRUE(loaded);
  return loaded ? std::make_shared<config::SettingsHandle>(std::move(*loaded)) : nullptr;
}

// A checkerboard capture with a filled red rectangle drawn on it in the editor.
struct Screenshot {
  state::AppContext context;
  QPointer<EditorWindow> window;

  Screenshot(std::shared_ptr<daemon::DaemonClient> daemon, std::shared_ptr<config::SettingsHandle> settings) {
    environment();
    context.app_state = state::AppState{std::move(daemon), std::move(settings)};
    context.theme.init_provider();
    PersistedEditorState stored;
    stored.annotations.push_back(Annotation(Annotation::Rectangle{"ann-1", 300, 20, 60, 40, "#FF3B30", 4, "#FF3B30"}));
    const auto before = QApplication::topLevelWidgets();
    EXPECT_TRUE(EditorWindow::open(context, "", std::move(stored), checkerboard(400, 300)));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<EditorWindow*>(w); e && !before.contains(w)) window = e;
    EXPECT_TRUE(window) << "no editor window opened";
  }
  ~Screenshot() {
    if (window) window->close();
    delete window.data();
    QApplication::processEvents();
  }
};

// The capture's pixels and the red mark where they belong, in a picture of
// the screenshot scaled by `scale` and placed at `origin`.
void expect_screenshot(const QImage& picture, QPointF origin, double scale) {
  const auto at = [&](double x, double y) { return picture.pixelColor((origin + QPointF(x, y) * scale).toPoint()); };
  EXPECT_LE(colour_distance(at(330, 40), kMark), 24);
  EXPECT_LE(colour_distance(at(10, 10), QColor(230, 230, 230)), 24);
  EXPECT_LE(colour_distance(at(30, 10), QColor(40, 90, 160)), 24);
  EXPECT_LE(colour_distance(at(370, 290), QColor(230, 230, 230)), 24);
}

TEST(EditorOutputs, TheCloudButtonUploadsTheScreenshotAndCopiesItsLink) {
  // Without a deployment key the credential cannot be sealed; the settings
  // writer says so when it saves, also after the body has returned.
  test::AllowLoggedErrors::for_the_rest_of_this_case();
  test::DirectLocalRequests direct;
  test::TempTree tree;
  fs::create_directories(tree / "store");
  test::S3Server server((tree / "store").string(), "marvokel-shots");
  environment();
  auto settings = load_settings();
  ASSERT_TRUE(settings);
  settings->store()->update([&](config::SettingsConfig& c) {
    c.cloud.enabled = true;
    c.cloud.active_provider = "s3";
    c.cloud.s3.endpoint = server.base_url();
    c.cloud.s3.region = "us-east-1";
    c.cloud.s3.bucket = "marvokel-shots";
    c.cloud.s3.access_key_id = test::S3Server::kAccessKey;
    c.cloud.s3.secret_access_key = test::S3Server::kSecret;
  });
  Screenshot shot(nullptr, settings);
  ASSERT_TRUE(shot.window);
  QGuiApplication::clipboard()->clear();
  auto* cloud = shot.window->findChild<QWidget*>(QStringLiteral("action-cloud"));
  ASSERT_TRUE(cloud && cloud->isVisible());
  QTest::mouseClick(cloud, Qt::LeftButton, {}, cloud->rect().center());
  EXPECT_EQ(shot.window->state().outputs.upload_status, UploadStatus::Uploading);

  std::string link;
  ASSERT_TRUE(test::run_until([&] {
    link = QGuiApplication::clipboard()->text().toStdString();
    return link.starts_with(server.base_url() + "/marvokel-shots/");
  }, 60s)) << "clipboard: " << link;
  EXPECT_EQ(shot.window->state().outputs.upload_status, UploadStatus::Uploaded);
  EXPECT_TRUE(link.ends_with(".png")) << link;

  http::Request fetch;
  fetch.method = "GET";
  fetch.url = link;
  fetch.timeout = 30s;
  const auto fetched = http::send(fetch);
  ASSERT_TRUE(fetched) << fetched.error();
  ASSERT_EQ(fetched->status, 200) << link;
  const QImage uploaded = QImage::fromData(QByteArray::fromStdString(fetched->body), "PNG");
  ASSERT_EQ(uploaded.size(), QSize(400, 300));
  expect_screenshot(uploaded, {0, 0}, 1);
}

TEST(EditorOutputs, CtrlPPrintsTheScreenshotThroughThePrintPanel) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  environment();
  // The file printer writes "print.pdf" in the daemon's home folder.
  test::TempTree home;
  const test::ScopedEnv home_env{"HOME", home.root().string()};
  auto settings = load_settings();
  ASSERT_TRUE(settings);
  auto daemon = app::create_daemon_client(settings, std::make_shared<intents::DesktopIconHider>(),
                                          test::builtProgram("marvokel-daemon"));
  ASSERT_TRUE(daemon->ensure_started());
  {
    Screenshot shot(daemon, settings);
    ASSERT_TRUE(shot.window);
    actions::bind_editor_keys(shot.context);
    shot.window->activateWindow();
    ASSERT_TRUE(test::run_until([&] { return QApplication::activeWindow() == shot.window; }));
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && shot.window->isAncestorOf(focused) ? focused : shot.window.data(), Qt::Key_P,
                    Qt::ControlModifier);

    // The daemon's print panel: Print (Return) with the file printer chosen.
    std::string panel;
    ASSERT_TRUE(test::run_until([&] {
      const auto found = test::runXdotool({"search", "--onlyvisible", "--name", "^Print$"});
      panel = found.output.substr(0, found.output.find('\n'));
      return found.code == 0 && !panel.empty();
    }, 60s)) << "no print panel";
    const auto pressed = test::runProgram({"xdotool", "windowactivate", "--sync", panel, "key", "--clearmodifiers", "Return"});
    ASSERT_EQ(pressed.code, 0) << pressed.errors;

    const fs::path printed = home / "print.pdf";
    ASSERT_TRUE(test::run_until([&] {
      return fs::exists(printed) && test::runProgram({"pdfinfo", printed.string()}).code == 0;
    }, 60s)) << "nothing printed to " << printed;
    const auto info = test::runProgram({"pdfinfo", printed.string()});
    EXPECT_TRUE(std::regex_search(info.output, std::regex(R"(Pages:\s+1\n)"))) << info.output;
    const auto page = home / "page";
    const auto rendered = test::runProgram({"pdftoppm", "-r", "72", "-png", "-singlefile", printed.string(), page.string()});
    ASSERT_EQ(rendered.code, 0) << rendered.errors;
    const QImage picture(QString::fromStdString(page.string() + ".png"));
    ASSERT_FALSE(picture.isNull());
    QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
    picture.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-printed-page.png"));
    // At the top margin, centred, one point a pixel: where the page shows the
    // capture, its pixels and the mark are there.
    QRect found;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (colour_distance(picture.pixelColor(x, y), QColor(40, 90, 160)) <= 24) found |= QRect(x, y, 1, 1);
    ASSERT_FALSE(found.isEmpty()) << "no capture on the printed page";
    // The blue squares reach all four edges of the capture.
    const double scale = found.width() / 400.0;
    EXPECT_NEAR(found.height() / 300.0, scale, 0.02);
    expect_screenshot(picture, found.topLeft(), scale);
  }
  daemon->shutdown();
}

}  // namespace
}  // namespace marvokel::editor
