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

bool IccProfile::is_cmyk() const { return cmsGetColorSpace(handle_) == cmsSigCmykData; }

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

std::unique_ptr<CmykToSrgb> CmykToSrgb::create(const IccProfile& profile, bool inverted) {
  if (!profile.is_cmyk()) return nullptr;
  ProfileHandle srgb{cmsCreate_sRGBProfile()};
  if (!srgb.handle) return nullptr;
  // Relative colorimetric: the press's own black and paper white, as print
  // previews and ImageMagick show them. Perceptual towards the built-in
  // (version 4) sRGB would stretch that black to the screen's, darkening
  // every shadow. The finer table keeps press profiles with steep curves
  // within a few levels of the exact transform, for a fifth more time.
  cmsHTRANSFORM transform = cmsCreateTransform(profile.handle(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                               srgb.handle, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_HIGHRESPRECALC);
  if (!transform) return nullptr;
  return std::unique_ptr<CmykToSrgb>(new CmykToSrgb(transform));
}

CmykToSrgb::~CmykToSrgb() { cmsDeleteTransform(transform_); }

void CmykToSrgb::convert(const std::uint8_t* cmyk, std::uint8_t* rgb, std::uint32_t pixels) const {
  cmsDoTransform(transform_, cmyk, rgb, pixels);
}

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
