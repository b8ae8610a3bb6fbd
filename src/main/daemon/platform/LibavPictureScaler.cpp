#include "daemon/platform/LibavPictures.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace marvokel::daemon::backends {
namespace {

class LibavPictureScaler final : public PictureScaler {
 public:
  ~LibavPictureScaler() override { sws_freeContext(context_); }

  bool scale(const std::uint8_t* pixels, int stride, int width, int height, bool bgrx, std::uint8_t* target,
             int targetStride, int targetWidth, int targetHeight) override {
    // Source alpha is not wanted (grabs are opaque; a window's straight alpha
    // is dropped as before): RGB0 / BGR0 makes libswscale write it full.
    context_ = sws_getCachedContext(context_, width, height, bgrx ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGB0, targetWidth,
                                    targetHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context_ == nullptr) return false;
    const std::uint8_t* sourcePlanes[1] = {pixels};
    const int sourceStrides[1] = {stride};
    std::uint8_t* targetPlanes[1] = {target};
    const int targetStrides[1] = {targetStride};
    sws_scale(context_, sourcePlanes, sourceStrides, 0, height, targetPlanes, targetStrides);
    return true;
  }

 private:
  SwsContext* context_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureScaler> makeLibavPictureScaler() { return std::make_unique<LibavPictureScaler>(); }

}  // namespace marvokel::daemon::backends
