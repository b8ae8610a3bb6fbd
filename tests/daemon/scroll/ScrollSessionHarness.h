#pragma once

// The scroll-capture module in process against a synthetic scrolled page:
// wheel clicks move the page, captures read the view of it.

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "daemon/capture/SyntheticCaptureSource.h"
#include "daemon/scroll/ScrollCaptureModule.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingLineWriter.h"
#include "support/ScrollPageFixture.h"

namespace marvokel::test {

// A view of a page at `view` on the first of two displays. Any thread.
class PageScreen final : public daemon::CaptureSource {
 public:
  PageScreen(ScrollPage page, QRect view, int rowsPerClick)
      : page_(std::move(page)), view_(view), rowsPerClick_(rowsPerClick) {}

  void scroll(int clicks) {
    std::lock_guard lock(mutex_);
    const int before = offset_;
    offset_ = std::clamp(offset_ + clicks * rowsPerClick_, 0, lastOffset());
    if (offset_ > before && redrawLag_ > 0) {
      grabsBeforeRedraw_ = redrawLag_;
      uncoveredRows_ = offset_ - before;
    }
  }
  // After each scroll the next `grabs` grabs find the view moved but the rows
  // it uncovered not drawn yet (blank), as a busy X client shows it.
  void setRedrawLag(int grabs) {
    std::lock_guard lock(mutex_);
    redrawLag_ = grabs;
  }
  // A region of the page's content (page rows below the header) is a plain
  // placeholder until the view has been grabbed `grabs` times at the end of
  // the page, then drawn: a picture that loads after it came into view.
  void setDrawnLate(QRect region, int grabs) {
    std::lock_guard lock(mutex_);
    lateRegion_ = region;
    grabsBeforeDrawn_ = grabs;
  }
  static constexpr QRgb kPlaceholder = qRgb(221, 221, 221);
  void setFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  int captures() {
    std::lock_guard lock(mutex_);
    return captures_;
  }
  std::set<std::uint32_t> lastLeftOut() {
    std::lock_guard lock(mutex_);
    return lastLeftOut_;
  }
  const ScrollPage& page() const { return page_; }

  bool canExcludeWindows() override { return true; }
  std::vector<daemon::CaptureDisplay> displays() override {
    return {{7, QRectF(0, 0, 1920, 1080), 1.0}, {9, QRectF(1920, 0, 1280, 1024), 1.0}};
  }
  std::optional<std::set<std::uint32_t>> shareableWindows(const std::set<std::uint32_t>& ids, bool) override {
    return ids;
  }
  std::optional<std::vector<std::optional<std::int64_t>>> onScreenWindowList() override {
    return std::vector<std::optional<std::int64_t>>{};
  }
  std::optional<QImage> captureScreen(const QRectF& rect, const std::set<std::uint32_t>& leaveOut) override {
    return grab(rect.toRect(), leaveOut);
  }
  std::optional<QImage> captureDisplay(const daemon::CaptureDisplay& display,
                                       const daemon::ScreenshotCaptureGeometry& geometry,
                                       const std::set<std::uint32_t>& leaveOut) override {
    return grab(geometry.sourceRect.translated(display.bounds.topLeft()).toRect(), leaveOut);
  }
  std::optional<QImage> captureWindows(const QRectF&, const std::vector<std::uint32_t>&) override {
    return std::nullopt;
  }
  std::optional<QImage> captureWindow(std::uint32_t) override { return std::nullopt; }

 private:
  std::optional<QImage> grab(const QRect& rect, const std::set<std::uint32_t>& leaveOut) {
    std::lock_guard lock(mutex_);
    ++captures_;
    lastLeftOut_ = leaveOut;
    if (failing_ || rect != view_) return std::nullopt;
    QImage frame = page_.frame(offset_, view_.height());
    if (grabsBeforeDrawn_ > 0) {
      const int header = page_.headerRows();
      const QRect content(0, header, frame.width(), view_.height() - header - page_.footerRows());
      const QRect shown = lateRegion_.translated(0, header - offset_) & content;
      for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x) frame.setPixel(x, y, kPlaceholder);
      if (offset_ == lastOffset()) --grabsBeforeDrawn_;
    }
    if (grabsBeforeRedraw_ > 0) {
      --grabsBeforeRedraw_;
      const int contentEnd = view_.height() - page_.footerRows();
      const int rows = std::min(uncoveredRows_, contentEnd - page_.headerRows());
      for (int y = contentEnd - rows; y < contentEnd; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(frame.scanLine(y)), frame.width(), 0xffffffffu);
    }
    return frame;
  }

  int lastOffset() const {
    return std::max(0, page_.content.height() - (view_.height() - page_.headerRows() - page_.footerRows()));
  }

  std::mutex mutex_;
  ScrollPage page_;
  QRect view_;
  int rowsPerClick_;
  int offset_ = 0;  // guarded by mutex_
  bool failing_ = false;
  int redrawLag_ = 0;
  int grabsBeforeRedraw_ = 0;
  int uncoveredRows_ = 0;
  QRect lateRegion_;
  int grabsBeforeDrawn_ = 0;
  int captures_ = 0;
  std::set<std::uint32_t> lastLeftOut_;
};

// Wheel clicks go to the page; the pointer is wherever the test puts it. Main thread.
class PageInput final : public daemon::ScrollInput {
 public:
  explicit PageInput(std::shared_ptr<PageScreen> screen) : screen_(std::move(screen)) {}
  bool permitted = true;
  bool postingFails = false;
  QPoint pointer{0, 0};
  int clicks = 0;
  int pointerReads = 0;
  std::vector<QPoint> warps;

  bool canPostEvents() override { return permitted; }
  void warpPointer(QPoint to) override {
    warps.push_back(to);
    pointer = to;
  }
  std::optional<QPoint> pointerLocation() override {
    ++pointerReads;
    return pointer;
  }
  bool postWheelClicks(int n, QPoint) override {
    if (postingFails) return false;
    clicks += n;
    screen_->scroll(n);
    return true;
  }

 private:
  std::shared_ptr<PageScreen> screen_;
};

class FakeHotKeys final : public daemon::ScrollHotKeys {
 public:
  bool refuse = false;
  std::function<void(Key)> pressed;
  bool registerKeys(std::function<void(Key)> callback) override {
    if (refuse) return false;
    pressed = std::move(callback);
    return true;
  }
  void unregisterKeys() override { pressed = nullptr; }
};

inline protocol::Params toParams(const json::Json& object) {
  protocol::Params p;
  for (const auto& [key, value] : object.items()) p.emplace(key, protocol::AnyCodable(value));
  return p;
}

// The page: a 20-row header, 1200 document rows and a 24-row footer, seen
// through a 400 x 300 view at (100, 120), 40 rows a wheel click.
class ScrollSession {
 public:
  static constexpr QRect kView{100, 120, 400, 300};

  explicit ScrollSession(int rowsPerClick = 40, int contentRows = 1200)
      : screen(std::make_shared<PageScreen>(makeScrollPage(kView.width(), 20, contentRows, 24, 77), kView,
                                            rowsPerClick)),
        input(std::make_shared<PageInput>(screen)),
        hotKeys(std::make_shared<FakeHotKeys>()) {
    // Everything here is scripted: the shared test display stays untouched
    // (the controls' panel would otherwise mark windows on it).
    static const bool offDisplay = [] { return ::unsetenv("DISPLAY") == 0; }();
    (void)offDisplay;
    qt_app();
    daemon::ScrollCaptureServices services;
    services.source = screen;
    services.screenshots = &screenshots;
    services.windows = &windows;
    services.input = input;
    services.hotKeys = hotKeys;
    services.timing.stepIntervals = {std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                                     std::chrono::milliseconds(1)};
    services.timing.settleDelay = std::chrono::milliseconds(1);
    services.timing.stillInterval = std::chrono::milliseconds(1);
    services.timing.cursorInterval = std::chrono::milliseconds(5);
    module = std::make_unique<daemon::ScrollCaptureModule>(out, std::move(services));
  }

  std::string send(const std::string& method, const std::optional<json::Json>& params = json::Json::object()) {
    const std::string id = "r" + std::to_string(++next_);
    module->handle(method, params ? std::optional(toParams(*params)) : std::nullopt, id);
    return id;
  }

  std::vector<json::Json> lines() const {
    std::vector<json::Json> parsed;
    for (const auto& line : out.lines()) parsed.push_back(json::Json::parse(line));
    return parsed;
  }

  // The answer to `id`, waiting for it.
  json::Json response(const std::string& id, std::chrono::milliseconds wait = kQtWait) {
    json::Json found;
    const bool answered = run_until(
        [&] {
          for (const auto& line : lines()) {
            if (line.contains("id") && line["id"] == id) {
              found = line;
              return true;
            }
          }
          return false;
        },
        wait);
    EXPECT_TRUE(answered) << "no answer to " << id;
    return found;
  }
  json::Json call(const std::string& method, const std::optional<json::Json>& params = json::Json::object()) {
    return response(send(method, params));
  }

  std::vector<json::Json> events(const std::string& name) const {
    std::vector<json::Json> found;
    for (const auto& line : lines()) {
      if (line.contains("event") && line["event"] == "scroll-capture:" + name) found.push_back(line);
    }
    return found;
  }
  bool waitForEvent(const std::string& name, std::size_t count = 1) {
    return run_until([&] { return events(name).size() >= count; });
  }

  // The event names and answers in the order they were written, as short labels.
  std::vector<std::string> trace() const {
    std::vector<std::string> labels;
    for (const auto& line : lines()) {
      if (line.contains("event")) {
        labels.push_back(line["event"].get<std::string>());
      } else {
        labels.push_back(line["id"].get<std::string>());
      }
    }
    return labels;
  }

  json::Json startOnView(json::Json extra = json::Json::object()) {
    json::Json params{{"x", kView.x()}, {"y", kView.y()}, {"width", kView.width()}, {"height", kView.height()}};
    for (const auto& [key, value] : extra.items()) params[key] = value;
    return call("start", params);
  }

  RecordingLineWriter out;
  std::shared_ptr<PageScreen> screen;
  std::shared_ptr<PageInput> input;
  std::shared_ptr<FakeHotKeys> hotKeys;
  CountingRegistry screenshots;
  daemon::RecordingCaptureWindowRegistry windows{{[](std::uint32_t) {}, [](std::uint32_t) {}}};
  std::unique_ptr<daemon::ScrollCaptureModule> module;

 private:
  int next_ = 0;
};

}  // namespace marvokel::test
