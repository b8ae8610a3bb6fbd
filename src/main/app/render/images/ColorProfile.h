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
  bool is_cmyk() const;
  void* handle() const { return handle_; }

 private:
  explicit IccProfile(void* handle) : handle_(handle) {}
  void* handle_;
};

// Turns 8-bit CMYK samples into 8-bit sRGB through a CMYK profile, a row at
// a time.
class CmykToSrgb {
 public:
  // None when the profile is not CMYK or no transform can be made from it.
  // `inverted`: the samples count ink down from 255, as Adobe's JPEGs store it.
  static std::unique_ptr<CmykToSrgb> create(const IccProfile& profile, bool inverted);
  ~CmykToSrgb();
  CmykToSrgb(const CmykToSrgb&) = delete;
  CmykToSrgb& operator=(const CmykToSrgb&) = delete;

  // `pixels` CMYK quadruples into as many RGB triples.
  void convert(const std::uint8_t* cmyk, std::uint8_t* rgb, std::uint32_t pixels) const;

 private:
  explicit CmykToSrgb(void* transform) : transform_(transform) {}
  void* transform_;
};

// Converts an RGB image from the profile to sRGB (Rgba8 or Rgba16 out); grey
// images and non-RGB profiles come back unchanged.
DecodedImage convert_to_srgb(DecodedImage image, const IccProfile& profile);

}  // namespace marvokel::images
