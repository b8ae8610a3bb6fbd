// Card pictures and the one-at-a-time gate of screenshot decodes.
#include "app/windows/preview/PreviewPicture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/images/ImageCodec.h"
#include "app/util/ImageReading.h"
#include "support/TempTree.h"

namespace marvokel::preview {
namespace {

// Red outside, green in the given middle rectangle.
QImage marked(int width, int height, QRect middle) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  QPainter(&image).fillRect(middle, Qt::green);
  return image;
}

TEST(CardPicture, AWideImageShowsItsMiddleAfterScalingToTheCardHeight) {
  // 4000x100 scaled by 1.4 is 5600x140; the middle 200 points come from
  // source columns 1928.6 .. 2071.4, inside the green band.
  const QImage picture = fill_card(marked(4000, 100, QRect(1920, 0, 160, 100)));
  ASSERT_EQ(picture.size(), QSize(200, 140));
  for (int x : {0, 100, 199})
    for (int y : {0, 70, 139}) EXPECT_EQ(QColor(picture.pixel(x, y)), QColor(Qt::green)) << x << "," << y;
  // Just outside the band on either side would be red: the crop is centred.
  const QImage shifted = fill_card(marked(4000, 100, QRect(1960, 0, 160, 100)));
  EXPECT_EQ(QColor(shifted.pixel(0, 70)), QColor(Qt::red));
}

TEST(CardPicture, ATallImageShowsItsMiddleRows) {
  // 100x1000 scaled by 2 is 200x2000; rows 930 .. 1070 of that are source rows 465 .. 535.
  const QImage picture = fill_card(marked(100, 1000, QRect(0, 460, 100, 80)));
  ASSERT_EQ(picture.size(), QSize(200, 140));
  EXPECT_EQ(QColor(picture.pixel(100, 1)), QColor(Qt::green));
  EXPECT_EQ(QColor(picture.pixel(100, 138)), QColor(Qt::green));
}

TEST(CardPicture, TheBackdropIsABlurOfThePicture) {
  const auto made = make_card_picture(marked(400, 280, QRect(0, 0, 200, 280)), true);
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->backdrop);
  ASSERT_EQ(made->backdrop->size(), QSize(200, 140));
  // Sharp edge at x = 100 in the picture; blurred in the backdrop.
  EXPECT_EQ(QColor(made->picture.pixel(99, 70)), QColor(Qt::green));
  const QColor soft(made->backdrop->pixel(99, 70));
  EXPECT_GT(soft.red(), 40);
  EXPECT_GT(soft.green(), 40);
  EXPECT_FALSE(make_card_picture(QImage(), true)) << "no picture from nothing";
  EXPECT_FALSE(make_card_picture(marked(10, 10, {}), false)->backdrop);
}

TEST(CardPicture, UnreadableOrUndecodableFilesGiveNoPicture) {
  test::TempTree tree;
  tree.add({"not-an-image.png"});
  EXPECT_FALSE(load_card_picture(tree / "not-an-image.png"));
  EXPECT_FALSE(load_card_picture(tree / "missing.png"));
  ASSERT_TRUE(marked(300, 300, QRect(0, 0, 300, 300)).save(QString::fromStdString((tree / "shot.dat").string()), "PNG"));
  const auto loaded = load_card_picture(tree / "shot.dat");  // the format comes from the content
  ASSERT_TRUE(loaded);
  EXPECT_EQ(QColor(loaded->picture.pixel(100, 70)), QColor(Qt::green));
  EXPECT_TRUE(loaded->backdrop);
}

// The toolkit's image readers this process has loaded, by file name.
std::vector<std::string> loaded_image_readers() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> readers;
  for (std::string line; std::getline(maps, line);) {
    const auto folder = line.find("/imageformats/");
    if (folder == std::string::npos) continue;
    const std::string name = line.substr(folder + 14);
    if (std::ranges::find(readers, name) == readers.end()) readers.push_back(name);
  }
  return readers;
}

TEST(CardPicture, ACaptureFileLoadsOnlyTheImageReaderOfItsOwnFormat) {
  // Written by the app's own encoders: the toolkit's writer would load its readers itself.
  test::TempTree tree;
  std::vector<std::uint8_t> green(300 * 300 * 4, 0);
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  std::vector<std::uint8_t> green_rgb(300 * 300 * 3, 0);
  for (std::size_t i = 1; i < green_rgb.size(); i += 3) green_rgb[i] = 255;
  struct Case {
    const char* name;  // not the format's extension: the bytes tell it
    std::expected<std::vector<std::uint8_t>, std::string> bytes;
    std::vector<std::string> readers_after;
  };
  const Case cases[] = {
      {"shot.dat", images::encode_png(300, 300, green), {}},
      {"shot.png", images::encode_jpeg(300, 300, green_rgb, 90), {"libqjpeg.so"}},
  };
  ASSERT_EQ(loaded_image_readers(), std::vector<std::string>{}) << "loaded before any picture";
  for (const auto& c : cases) {
    ASSERT_TRUE(c.bytes) << c.name;
    std::ofstream(tree / c.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes->data()), static_cast<std::streamsize>(c.bytes->size()));
    const auto loaded = load_card_picture(tree / c.name);
    ASSERT_TRUE(loaded) << c.name;
    const QColor middle(loaded->picture.pixel(100, 70));
    EXPECT_LT(middle.red(), 8) << c.name;
    EXPECT_GT(middle.green(), 247) << c.name;
    EXPECT_EQ(loaded_image_readers(), c.readers_after) << c.name;
    // The same bytes from memory (the editor's capture, the scroll preview).
    const QImage from_memory = images::read_image_bytes(
        std::string_view(reinterpret_cast<const char*>(c.bytes->data()), c.bytes->size()));
    ASSERT_FALSE(from_memory.isNull()) << c.name;
    EXPECT_EQ(from_memory.size(), QSize(300, 300)) << c.name;
    EXPECT_GT(QColor(from_memory.pixel(100, 70)).green(), 247) << c.name;
    EXPECT_EQ(loaded_image_readers(), c.readers_after) << c.name << " from memory";
  }
  EXPECT_TRUE(images::read_image_bytes("not a picture").isNull());
}

TEST(ThumbnailGate, OneLoadAtATimeInArrivalOrderAndCancelledOnesNeverStart) {
  ThumbnailGate gate;
  std::vector<std::string> started;
  std::vector<std::shared_ptr<ThumbnailGate::Permit>> held;
  auto job = [&](std::string name) {
    return [&, name](std::shared_ptr<ThumbnailGate::Permit> permit) {
      started.push_back(name);
      held.push_back(std::move(permit));
    };
  };
  auto a = std::make_shared<ThumbnailCancel>();
  auto b = std::make_shared<ThumbnailCancel>();
  auto c = std::make_shared<ThumbnailCancel>();
  gate.acquire(a, job("a"));
  gate.acquire(b, job("b"));
  gate.acquire(c, job("c"));
  EXPECT_EQ(started, std::vector<std::string>{"a"});
  EXPECT_EQ(gate.waiting(), 2u);

  // Finishing a job hands the permit on, which may start the next job.
  auto finish = [&held] {
    auto done = std::move(held);
    held.clear();
    done.clear();
  };
  b.reset();  // its card left while waiting
  finish();   // a
  EXPECT_EQ(started, (std::vector<std::string>{"a", "c"}));
  finish();   // c
  EXPECT_FALSE(gate.busy());

  // A job that gives its permit straight back lets the next one in.
  auto d = std::make_shared<ThumbnailCancel>();
  gate.acquire(d, [&](std::shared_ptr<ThumbnailGate::Permit>) { started.push_back("d"); });
  gate.acquire(d, job("e"));
  EXPECT_EQ(started, (std::vector<std::string>{"a", "c", "d", "e"}));
}

}  // namespace
}  // namespace marvokel::preview
