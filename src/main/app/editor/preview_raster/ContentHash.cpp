#include "app/editor/preview_raster/ContentHash.h"

#include <functional>

namespace marvokel::preview_raster {

std::uint64_t ContentHasher::finish() const { return std::hash<std::string_view>{}(bytes_); }

}  // namespace marvokel::preview_raster
