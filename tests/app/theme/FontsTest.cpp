#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QWidget>

#include "app/theme/Fonts.h"
#include "support/QtApp.h"

namespace marvokel::theme {
namespace {

// Each case runs in a process of its own, so registrations do not carry over.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
};

TEST_F(Fonts, BundledGeistRegistersBothFamilies) {
  const auto registered = register_fonts(std::string(MARVOKEL_RESOURCE_DIR) + "/fonts");
  ASSERT_TRUE(registered) << registered.error();
  EXPECT_TRUE(QFontDatabase::families().contains("Geist"));
  EXPECT_TRUE(QFontDatabase::families().contains("Geist Mono"));

  QWidget root;
  geist_font(&root);
  EXPECT_EQ(QFontInfo(root.font()).family(), "Geist");
  QFont mono;
  mono.setFamilies(geist_mono_families());
  EXPECT_EQ(QFontInfo(mono).family(), "Geist Mono");
}

TEST_F(Fonts, WithoutGeistTheFamiliesFallBackToDejaVu) {
  QWidget root;
  geist_font(&root);
  EXPECT_EQ(QFontInfo(root.font()).family(), "DejaVu Sans");
  QFont mono;
  mono.setFamilies(geist_mono_families());
  EXPECT_EQ(QFontInfo(mono).family(), "DejaVu Sans Mono");
}

TEST_F(Fonts, RegistrationFailuresSayWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString();

  auto empty = register_fonts(path);
  ASSERT_FALSE(empty);
  EXPECT_NE(empty.error().find("no Geist font files"), std::string::npos) << empty.error();

  auto missing = register_fonts(path + "/nowhere");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("nowhere"), std::string::npos) << missing.error();

  QFile broken(dir.filePath("Geist-Regular.ttf"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a font");
  broken.close();
  auto unreadable = register_fonts(path);
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().find("could not be loaded"), std::string::npos) << unreadable.error();
}

TEST_F(Fonts, AFolderWithoutTheMonoFamilyFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = QString::fromStdString(std::string(MARVOKEL_RESOURCE_DIR) + "/fonts/Geist-Regular.ttf");
  ASSERT_TRUE(QFile::copy(source, dir.filePath("Geist-Regular.ttf")));
  auto result = register_fonts(dir.path().toStdString());
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("Geist Mono"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace marvokel::theme
