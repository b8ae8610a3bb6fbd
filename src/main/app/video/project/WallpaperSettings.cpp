#include "app/video/project/WallpaperSettings.h"

#include <utility>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"
#include "common/json/RecordFields.h"

namespace marvokel::project {

using json::Json;

using Result = json::ReadResult;
using json::for_each_member;

std::expected<std::optional<GradientOption>, std::string> deserialize_gradient_option(const Json& value) {
  if (value.is_null()) return std::optional<GradientOption>();
  GradientOption gradient;
  bool has_id = false;
  Result read = for_each_member(value, "struct GradientOption", [&](const std::string& key, const Json& v) -> Result {
    if (key == "id") {
      has_id = true;
      return json::read_text(&v, gradient.id);
    }
    if (key == "colors") return json::read_text_list(&v, gradient.colors);
    if (key == "angle") return json::read_number(&v, gradient.angle);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  if (!has_id) return std::unexpected(json::missing_field("id"));
  return std::optional(std::move(gradient));
}

Json serialize_gradient_option(const GradientOption& gradient) {
  Json out = Json::object();
  out["id"] = gradient.id;
  out["colors"] = gradient.colors;
  out["angle"] = gradient.angle;
  return out;
}

std::expected<WindowFrameSettings, std::string> deserialize_window_frame(const Json& value) {
  WindowFrameSettings frame;
  Result read = for_each_member(value, "struct WindowFrameSettings", [&](const std::string& key, const Json& v) {
    return key == "style" ? json::read_text(&v, frame.style) : Result{};
  });
  if (!read) return std::unexpected(read.error());
  return frame;
}

Json serialize_window_frame(const WindowFrameSettings& frame) {
  Json out = Json::object();
  out["style"] = frame.style;
  return out;
}

std::expected<WallpaperSettings, std::string> WallpaperSettings::deserialize(const Json& value) {
  WallpaperSettings s;
  Result read = for_each_member(value, "struct WallpaperSettings", [&](const std::string& key, const Json& v) -> Result {
    if (key == "gradient") {
      auto gradient = deserialize_gradient_option(v);
      if (!gradient) return std::unexpected(gradient.error());
      s.gradient = std::move(*gradient);
      return {};
    }
    if (key == "backgroundImage") return json::read_optional_text(&v, s.background_image);
    if (key == "windowFrame") {
      auto frame = deserialize_window_frame(v);
      if (!frame) return std::unexpected(frame.error());
      s.window_frame = std::move(*frame);
      return {};
    }
    if (key == "backgroundBlur") return json::read_number(&v, s.background_blur);
    if (key == "noise") return json::read_number(&v, s.noise);
    if (key == "padding") return json::read_number(&v, s.padding);
    if (key == "inset") return json::read_number(&v, s.inset);
    if (key == "corners") return json::read_number(&v, s.corners);
    if (key == "shadow") return json::read_number(&v, s.shadow);
    if (key == "spacing") return json::read_number(&v, s.spacing);
    if (key == "balance") return json::read_flag(&v, s.balance);
    if (key == "aspectRatio") return json::read_text(&v, s.aspect_ratio);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return s;
}

Json WallpaperSettings::serialize() const {
  Json out = Json::object();
  if (gradient) out["gradient"] = serialize_gradient_option(*gradient);
  if (background_image) out["backgroundImage"] = *background_image;
  out["backgroundBlur"] = background_blur;
  out["noise"] = noise;
  out["padding"] = padding;
  out["inset"] = inset;
  out["corners"] = corners;
  out["shadow"] = shadow;
  out["spacing"] = spacing;
  out["windowFrame"] = serialize_window_frame(window_frame);
  out["balance"] = balance;
  out["aspectRatio"] = aspect_ratio;
  return out;
}

}  // namespace marvokel::project
