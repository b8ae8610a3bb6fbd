#include "app/render/images/ColorProfile.h"

#include <lcms2.h>

#include <cstring>

namespace marvokel::images {

std::unique_ptr<IccProfile> IccProfile::parse(std::span<const std::uint8_t> data) {
  if (data.empty()) return nullptr;
  cmsHPROFILE handle = cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size()));
  if (!handle) return nullptr;
  return std::unique_ptr<IccProfile>(new IccProfile(handle));
}

IccProfile::~IccProfile() { cmsCloseProfile(handle_); }

bool IccProfile::is_rgb() const { return cmsGetColorSpace(handle_) == cmsSigRgbData; }

namespace {

struct TransformHandle {
  cmsHTRANSFORM handle;
  ~TransformHandle() {
    if (handle) cmsDeleteTransform(handle);
  }
};

struct ProfileHandle {
  cmsHPROFILE handle;
  ~ProfileHandle() {
    if (handle) cmsCloseProfile(handle);
  }
};

}  // namespace

DecodedImage convert_to_srgb(DecodedImage image, const IccProfile& profile) {
  if (!profile.is_rgb() || is_gray(image.layout)) return image;
  const bool wide = sample_size(image.layout) == 2;
  ProfileHandle srgb{cmsCreate_sRGBProfile()};
  if (!srgb.handle) return image;
  const cmsUInt32Number format = wide ? TYPE_RGBA_16 : TYPE_RGBA_8;
  TransformHandle transform{cmsCreateTransform(profile.handle(), format, srgb.handle, format, INTENT_PERCEPTUAL,
                                               cmsFLAGS_COPY_ALPHA)};
  if (!transform.handle) return image;
  const std::size_t n = image.pixel_count();
  DecodedImage result{image.width, image.height, wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8, {}};
  std::vector<std::uint8_t> source;
  if (wide) {
    auto rgba = to_rgba16(image);
    if (!rgba) return image;
    source.resize(n * 8);
    std::memcpy(source.data(), rgba->data(), n * 8);
  } else {
    auto rgba = to_rgba8(image);
    if (!rgba) return image;
    source = std::move(*rgba);
  }
  try {
    result.bytes.resize(source.size());
  } catch (const std::bad_alloc&) {
    result.bytes = std::move(source);
    return result;
  }
  // Row by row: LittleCMS takes a 32-bit pixel count.
  const std::size_t stride = std::size_t(image.width) * (wide ? 8 : 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    cmsDoTransform(transform.handle, source.data() + y * stride, result.bytes.data() + y * stride, image.width);
  }
  return result;
}

}  // namespace marvokel::images
