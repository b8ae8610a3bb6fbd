#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/color_picker/ColorMath.h"

namespace marvokel::color_picker {

// Told every colour the user picks, as "#rrggbb".
using ChangeCallback = std::shared_ptr<const std::function<void(const std::string&)>>;

// What the open popover holds: the picked colour, the hexadecimal field's
// text, the owner's swatches and the owner's callback. No widgets: the
// popover view reads and drives it. UI thread.
class PopoverModel {
 public:
  // Opens on the owner's colour text, normalised (unreadable text opens on black).
  PopoverModel(std::string_view owner_color, std::vector<std::string> swatches, ChangeCallback on_change);

  const Hsv& color() const { return color_; }
  const std::string& field_text() const { return field_text_; }
  const std::vector<std::string>& swatches() const { return swatches_; }

  // Applies a colour from a swatch, the area, the hue slider, the field or the
  // random button: stores it, sets the field's text unless the user is typing
  // there, tells the owner. Returns the colour's text.
  std::string apply(Hsv color, bool field_focused);
  // The user typed `text` into the field: it is kept as typed, and applied
  // when it reads as a colour. Returns whether it did.
  bool edit_field(std::string text, bool field_focused);

 private:
  Hsv color_;
  std::string field_text_;
  std::vector<std::string> swatches_;
  ChangeCallback on_change_;
};

// The popover state a trigger keeps: closed, or open with its model.
class PopoverState {
 public:
  bool is_open() const { return model_.has_value(); }
  PopoverModel* model() { return model_ ? &*model_ : nullptr; }

  // Opens on the owner's colour when closed, closes when open. Returns
  // whether it is open now.
  bool toggle(std::string_view owner_color, std::vector<std::string> swatches, ChangeCallback on_change);
  // Drops the model; the owner keeps the last colour it was told.
  void close() { model_.reset(); }

 private:
  std::optional<PopoverModel> model_;
};

}  // namespace marvokel::color_picker
