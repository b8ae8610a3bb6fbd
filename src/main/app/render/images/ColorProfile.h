#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "app/render/images/DecodedImage.h"

namespace marvokel::images {

// A parsed ICC profile (LittleCMS handle).
class IccProfile {
 public:
  // None when the data does not parse.
  static std::unique_ptr<IccProfile> parse(std::span<const std::uint8_t> data);
  ~IccProfile();
  IccProfile(const IccProfile&) = delete;
  IccProfile& operator=(const IccProfile&) = delete;

  bool is_rgb() const;
  void* handle() const { return handle_; }

 private:
  explicit IccProfile(void* handle) : handle_(handle) {}
  void* handle_;
};

// Converts an RGB image from the profile to sRGB (Rgba8 or Rgba16 out); grey
// images and non-RGB profiles come back unchanged.
DecodedImage convert_to_srgb(DecodedImage image, const IccProfile& profile);

}  // namespace marvokel::images
