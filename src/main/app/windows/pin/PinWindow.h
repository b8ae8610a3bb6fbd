#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include <QImage>
#include <QWidget>

#include "common/json/Json.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::pin {

// Where closing a pin made from the editor leads back to: the screenshot's
// file and the editor document it had (kept as stored, unread here).
struct ReturnTarget {
  std::filesystem::path path;
  std::optional<json::Json> editor_state;
};

// "Marvokel pinned screenshot": one screenshot floating on screen in a
// frameless, always-on-top window that shows only the image. The user drags
// it by the image, resizes it with the image's proportions and closes it with
// the button that shows while the pointer is over it. Any number can be
// open. UI thread only.
class PinWindow : public QWidget {
  Q_OBJECT

 public:
  // Loads the image file in the background, then opens a pin for it; a
  // failure is a "Pin failed" notification. Returns at once.
  static void open_for_path(state::AppContext& app, const std::filesystem::path& path);

  // Opens a pin for a decoded display image (ARGB32, straight alpha); false
  // when the window could not be opened.
  static bool open(state::AppContext& app, QImage image, std::optional<ReturnTarget> target);

  // The open pins, in no particular order.
  static std::vector<PinWindow*> open_pins();

  PinWindow(state::AppContext& app, QImage image, std::optional<ReturnTarget> target);
  ~PinWindow() override;

  const QImage& image() const { return image_; }
  bool hovered() const { return hovered_; }
  // Where the close button is while the pointer is over the pin.
  QRect close_button_rect() const;
  bool has_return_target() const { return target_.has_value(); }

  // The close button: lets the image go, returns to the editor when the pin
  // came from it, gives memory back and closes the window.
  void close_pin();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Releases the image and hands the return target back to the editor.
  void release();
  void return_to_editor();

  state::AppContext& app_;
  QImage image_;
  std::optional<ReturnTarget> target_;
  bool hovered_ = false;
  bool released_ = false;
};

// RGBA8 pixels to the display image: the first and third byte of each whole
// pixel swapped in place (RGBA to BGRA), a trailing partial pixel left alone.
void swap_red_blue(std::span<std::uint8_t> pixels);
QImage image_from_pixels(const QImage& rgba8);

// Reads and decodes the file, colour-managed into sRGB, as a display image;
// errors are "{path}: {error}". Blocking: off the UI thread.
std::expected<QImage, std::string> load_pin_image(const std::filesystem::path& path);

}  // namespace marvokel::pin
