#include "app/system/Desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "support/FakeDBusServices.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnv.h"

namespace marvokel::desktop {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using test::run_until;

class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no test session bus";
    ASSERT_TRUE(dir.isValid());
    bundle = fs::path(dir.path().toStdString()) / "Recording 2026 #1.marvokelrec";
    fs::create_directories(bundle);
    std::ofstream(bundle / "cursor.json") << "{}";
    std::ofstream(bundle / "recording.mov") << "movie";
  }

  static QString uri(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
  }

  QTemporaryDir dir;
  fs::path bundle;
};

TEST_F(RevealTest, RecordingBundleSelectsItsMovieInTheFileManager) {
  test::FakeFileManager file_manager;
  ASSERT_TRUE(file_manager.registered()) << "fake file manager could not take its name";
  reveal_path(bundle.string() + "/");
  ASSERT_TRUE(run_until([&] { return !file_manager.shown_items.empty(); }));
  EXPECT_THAT(file_manager.shown_items, ElementsAre(ElementsAre(uri(bundle / "recording.mov"))));
  EXPECT_TRUE(uri(bundle / "recording.mov").contains("%20%231.marvokelrec")) << "URI is encoded";
}

TEST_F(RevealTest, ANameThatIsNotUtf8KeepsItsBytesInTheUri) {
  test::FakeFileManager file_manager;
  ASSERT_TRUE(file_manager.registered()) << "fake file manager could not take its name";
  const fs::path latin1 = fs::path(dir.path().toStdString()) / "caf\xE9 & co.mov";
  std::ofstream(latin1) << "movie";
  reveal_path(latin1);
  ASSERT_TRUE(run_until([&] { return !file_manager.shown_items.empty(); }));
  ASSERT_EQ(file_manager.shown_items.size(), 1u);
  ASSERT_EQ(file_manager.shown_items[0].size(), 1);
  const QString shown = file_manager.shown_items[0][0];
  EXPECT_TRUE(shown.endsWith("/caf%E9%20&%20co.mov")) << shown.toStdString();
  ASSERT_TRUE(shown.startsWith("file:///"));
  EXPECT_EQ(QByteArray::fromPercentEncoding(shown.mid(7).toLatin1()).toStdString(), latin1.string());
}

TEST_F(RevealTest, WithoutAFileManagerTheFolderIsOpened) {
  test::RecordingProgram opener(fs::path(dir.path().toStdString()) / "bin", "xdg-open");
  test::ScopedEnv path("PATH", opener.folder().string() + ":/usr/bin:/bin");
  reveal_path(bundle);
  ASSERT_TRUE(run_until([&] { return !opener.calls().empty(); }));
  EXPECT_THAT(opener.calls(), ElementsAre(ElementsAre(bundle.string())));
}

}  // namespace
}  // namespace marvokel::desktop
