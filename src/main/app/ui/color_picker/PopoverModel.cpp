#include "app/ui/color_picker/PopoverModel.h"

namespace marvokel::color_picker {

PopoverModel::PopoverModel(std::string_view owner_color, std::vector<std::string> swatches, ChangeCallback on_change)
    : color_(text_to_hsv(owner_color)),
      field_text_(hsv_to_text(color_)),
      swatches_(std::move(swatches)),
      on_change_(std::move(on_change)) {}

std::string PopoverModel::apply(Hsv color, bool field_focused) {
  color_ = color;
  std::string text = hsv_to_text(color_);
  if (!field_focused) field_text_ = text;
  if (on_change_ && *on_change_) (*on_change_)(text);
  return text;
}

bool PopoverModel::edit_field(std::string text, bool field_focused) {
  field_text_ = std::move(text);
  const auto parsed = parse_hex_field(field_text_);
  if (!parsed) return false;
  apply(text_to_hsv(*parsed), field_focused);
  return true;
}

bool PopoverState::toggle(std::string_view owner_color, std::vector<std::string> swatches, ChangeCallback on_change) {
  if (model_) {
    model_.reset();
    return false;
  }
  model_.emplace(owner_color, std::move(swatches), std::move(on_change));
  return true;
}

}  // namespace marvokel::color_picker
