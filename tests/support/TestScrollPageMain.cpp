// marvokel-test-scroll-page: a scrollable view of a synthetic page on the test
// display, for scroll-capture tests.
//
//   marvokel-test-scroll-page WxH+X+Y HEADER CONTENT FOOTER SEED ROWS_PER_CLICK
//
// Shows makeScrollPage(W, HEADER, CONTENT, FOOTER, SEED) through a W x H view
// that the window manager leaves alone (override-redirect), so it stays
// exactly where it is put. Each wheel click down moves the document
// ROWS_PER_CLICK rows up, until its end is in view. Prints "ready" and the
// window id once the view is shown, then "offset N" after every scroll; ends
// when its standard input does.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QWheelEvent>
#include <QWidget>

#include "support/ScrollPageFixture.h"

namespace {

class PageView final : public QWidget {
 public:
  PageView(marvokel::test::ScrollPage page, int rowsPerClick)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
        page_(std::move(page)),
        rowsPerClick_(rowsPerClick) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, page_.frame(offset_, height()));
  }

  void wheelEvent(QWheelEvent* event) override {
    const int clicks = -event->angleDelta().y() / 120;
    const int last = std::max(0, page_.content.height() - (height() - page_.headerRows() - page_.footerRows()));
    offset_ = std::clamp(offset_ + clicks * rowsPerClick_, 0, last);
    repaint();
    std::printf("offset %d\n", offset_);
    std::fflush(stdout);
    event->accept();
  }

 private:
  marvokel::test::ScrollPage page_;
  int rowsPerClick_;
  int offset_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s WxH+X+Y HEADER CONTENT FOOTER SEED ROWS_PER_CLICK\n", argv[0]);
    return 2;
  }
  int w = 0, h = 0, x = 0, y = 0;
  if (std::sscanf(argv[1], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) return 2;
  auto page = marvokel::test::makeScrollPage(w, std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]),
                                             static_cast<std::uint32_t>(std::stoul(argv[5])));
  PageView view(std::move(page), std::stoi(argv[6]));
  view.setGeometry(x, y, w, h);
  view.show();
  std::printf("ready %llu\n", static_cast<unsigned long long>(view.winId()));
  std::fflush(stdout);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
  });
  return app.exec();
}
