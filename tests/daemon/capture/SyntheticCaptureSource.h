#pragma once

// A scripted screen for the capture routines: displays, window lists and
// images as a test sets them, and a record of what was asked.

#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include <QColor>
#include <QImage>

#include "daemon/capture/CaptureSource.h"
#include "daemon/capture/CaptureWindowRegistryLink.h"

namespace marvokel::test {

inline QImage filled(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  image.fill(colour);
  return image;
}

class SyntheticCaptureSource final : public daemon::CaptureSource {
 public:
  std::vector<daemon::CaptureDisplay> displayList;
  std::optional<std::set<std::uint32_t>> shareable = std::set<std::uint32_t>{};  // nothing: unreadable
  std::optional<std::vector<std::optional<std::int64_t>>> onScreen = std::vector<std::optional<std::int64_t>>{};
  QColor screenColour = Qt::red;
  std::optional<QImage> windowImage;
  bool excludes = true;
  // Runs as the on-screen list is read: the screen changing between two reads.
  std::function<void(SyntheticCaptureSource&)> whileListing;

  // What the calls were given.
  struct Calls {
    std::vector<QRectF> screen, display, windows;
    std::vector<std::set<std::uint32_t>> leftOut;
    std::vector<std::vector<std::uint32_t>> windowIds;
    std::vector<daemon::ScreenshotCaptureGeometry> geometries;
    std::vector<bool> onScreenOnly;
  };
  Calls calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  bool canExcludeWindows() override { return excludes; }
  std::vector<daemon::CaptureDisplay> displays() override { return displayList; }
  std::optional<std::set<std::uint32_t>> shareableWindows(const std::set<std::uint32_t>& ids,
                                                          bool onScreenOnly) override {
    std::lock_guard lock(mutex_);
    calls_.onScreenOnly.push_back(onScreenOnly);
    if (!shareable) return std::nullopt;
    std::set<std::uint32_t> found;
    for (auto id : ids) {
      if (shareable->contains(id)) found.insert(id);
    }
    return found;
  }
  std::optional<std::vector<std::optional<std::int64_t>>> onScreenWindowList() override {
    if (whileListing) whileListing(*this);
    return onScreen;
  }
  std::optional<QImage> captureScreen(const QRectF& rect, const std::set<std::uint32_t>& leaveOut) override {
    std::lock_guard lock(mutex_);
    calls_.screen.push_back(rect);
    calls_.leftOut.push_back(leaveOut);
    return filled(static_cast<int>(rect.width()), static_cast<int>(rect.height()), screenColour);
  }
  std::optional<QImage> captureDisplay(const daemon::CaptureDisplay&, const daemon::ScreenshotCaptureGeometry& geometry,
                                       const std::set<std::uint32_t>& leaveOut) override {
    std::lock_guard lock(mutex_);
    calls_.geometries.push_back(geometry);
    calls_.leftOut.push_back(leaveOut);
    return filled(static_cast<int>(geometry.width), static_cast<int>(geometry.height), screenColour);
  }
  std::optional<QImage> captureWindows(const QRectF& rect, const std::vector<std::uint32_t>& ids) override {
    std::lock_guard lock(mutex_);
    calls_.windows.push_back(rect);
    calls_.windowIds.push_back(ids);
    return filled(static_cast<int>(rect.width()), static_cast<int>(rect.height()), screenColour);
  }
  std::optional<QImage> captureWindow(std::uint32_t) override { return windowImage; }

 private:
  std::mutex mutex_;
  Calls calls_;
};

// Counts screenshots in progress like the recording engine's registry.
class CountingRegistry final : public daemon::ScreenshotWindowRegistry {
 public:
  std::set<std::uint32_t> ids;
  int count = 0;
  int deepest = 0;
  std::set<std::uint32_t> beginScreenshot() override {
    deepest = std::max(deepest, ++count);
    return ids;
  }
  void finishScreenshot() override { --count; }
  std::set<std::uint32_t> windowIds() override { return ids; }
};

}  // namespace marvokel::test
