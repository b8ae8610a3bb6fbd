#include "app/video/project/WallpaperSettings.h"

#include <functional>
#include <utility>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"

namespace marvokel::project {

using json::Json;

namespace {

using Result = std::expected<void, std::string>;

Result for_each_member(const Json& value, std::string_view record,
                       const std::function<Result(const std::string&, const Json&)>& on_member) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, record));
  for (auto it = value.begin(); it != value.end(); ++it)
    if (Result r = on_member(it.key(), it.value()); !r) return r;
  return {};
}

Result read_number(const Json& value, double& out) {
  if (!value.is_number()) return std::unexpected(json::invalid_type(value, "f64"));
  out = value.get<double>();
  return {};
}

Result read_text(const Json& value, std::string& out) {
  if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
  out = value.get<std::string>();
  return {};
}

Result read_bool(const Json& value, bool& out) {
  if (!value.is_boolean()) return std::unexpected(json::invalid_type(value, "a boolean"));
  out = value.get<bool>();
  return {};
}

Result read_text_list(const Json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<std::string> texts;
  for (const Json& element : value) {
    std::string text;
    if (Result r = read_text(element, text); !r) return r;
    texts.push_back(std::move(text));
  }
  out = std::move(texts);
  return {};
}

}  // namespace

std::expected<std::optional<GradientOption>, std::string> deserialize_gradient_option(const Json& value) {
  if (value.is_null()) return std::optional<GradientOption>();
  GradientOption gradient;
  bool has_id = false;
  Result read = for_each_member(value, "struct GradientOption", [&](const std::string& key, const Json& v) -> Result {
    if (key == "id") {
      has_id = true;
      return read_text(v, gradient.id);
    }
    if (key == "colors") return read_text_list(v, gradient.colors);
    if (key == "angle") return read_number(v, gradient.angle);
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
    return key == "style" ? read_text(v, frame.style) : Result{};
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
    if (key == "backgroundImage") {
      if (v.is_null()) {
        s.background_image.reset();
        return {};
      }
      std::string image;
      if (Result r = read_text(v, image); !r) return r;
      s.background_image = std::move(image);
      return {};
    }
    if (key == "windowFrame") {
      auto frame = deserialize_window_frame(v);
      if (!frame) return std::unexpected(frame.error());
      s.window_frame = std::move(*frame);
      return {};
    }
    if (key == "backgroundBlur") return read_number(v, s.background_blur);
    if (key == "noise") return read_number(v, s.noise);
    if (key == "padding") return read_number(v, s.padding);
    if (key == "inset") return read_number(v, s.inset);
    if (key == "corners") return read_number(v, s.corners);
    if (key == "shadow") return read_number(v, s.shadow);
    if (key == "spacing") return read_number(v, s.spacing);
    if (key == "balance") return read_bool(v, s.balance);
    if (key == "aspectRatio") return read_text(v, s.aspect_ratio);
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
