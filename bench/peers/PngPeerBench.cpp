// A full-screen PNG: the built daemon's capture-area (grab, encode, write the
// file) against scrot writing the same screen, in one run; and the encoder
// alone on that picture. Medians of several runs. Needs an X display; run by
// hand or through bench/run-peers.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

#include "PeerTiming.h"
#include "common/image/PngWriter.h"
#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace {

using marvokel::bench::load_average;
using marvokel::bench::median_ms;
using marvokel::json::Json;

}  // namespace

int main(int argc, char** argv) {
  marvokel::test::ensureApplication();
  (void)argc, (void)argv;
  marvokel::test::TempTree folder;
  // Something to compress: windows of several colours over the desktop.
  marvokel::test::TestWindows windows({"800x600+40+40:png-a:3366cc", "700x500+600+300:png-b:cc6633",
                                       "500x400+1300+100:png-c:22aa55"},
                                      marvokel::test::TestWindows::Wait::untilMapped);
  marvokel::test::DaemonProcess daemon;
  daemon.expectReady();
  const auto shot = folder / "daemon.png";
  int n = 0;
  const double ours = median_ms(11, [&] {
    const std::string id = "p" + std::to_string(n++);
    daemon.write(Json{{"id", id},
                      {"module", "screenshot"},
                      {"method", "capture-area"},
                      {"params", {{"path", shot.string()}, {"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}}}
                     .dump() +
                 "\n");
    for (;;) {
      const Json answer = daemon.readJson();
      if (answer.value("id", "") == id) return answer.value("success", false);
    }
  });
  const auto scrotShot = folder / "scrot.png";
  const double scrot = median_ms(11, [&] {
    try {
      return marvokel::test::runProgram({"scrot", "-o", scrotShot.string()}).code == 0;
    } catch (const std::runtime_error&) {
      return false;  // not installed: said below, and ours is measured alone
    }
  });
  QImage screen(QString::fromStdString(shot.string()));
  const QImage rgba = screen.convertToFormat(QImage::Format_RGBX8888);
  const double encoder = median_ms(11, [&] {
    return marvokel::image::encodePng({rgba.constBits(), rgba.width(), rgba.height(),
                                       std::size_t(rgba.bytesPerLine()), true})
        .has_value();
  });
  std::printf("| job | ms | load |\n| --- | --- | --- |\n");
  std::printf("| daemon capture-area 1920x1080 to PNG | %.1f | %s |\n", ours, load_average().c_str());
  if (scrot > 0) {
    std::printf("| scrot 1920x1080 | %.1f | %s |\n", scrot, load_average().c_str());
    std::printf("| ratio daemon / scrot | %.2f | |\n", ours / scrot);
  } else {
    std::printf("| scrot | n/a (not installed: apt-get install scrot) | |\n");
  }
  std::printf("| encoder alone, 1920x1080 opaque (%lld bytes on disk from the daemon) | %.1f | %s |\n",
              static_cast<long long>(std::filesystem::file_size(shot)), encoder, load_average().c_str());
  return 0;
}
