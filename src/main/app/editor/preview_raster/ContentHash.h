#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marvokel::preview_raster {

// Collects the fields that decide a cache entry's equality and hashes them
// into 64 bits. Only stability within one run matters: strings enter with
// their length, optional values with a presence byte, numbers as their bit
// patterns.
class ContentHasher {
 public:
  ContentHasher& byte(std::uint8_t value) {
    bytes_.push_back(char(value));
    return *this;
  }
  ContentHasher& u32(std::uint32_t value) { return raw(&value, sizeof value); }
  ContentHasher& u64(std::uint64_t value) { return raw(&value, sizeof value); }
  ContentHasher& i64(std::int64_t value) { return raw(&value, sizeof value); }
  ContentHasher& f64(double value) { return u64(std::bit_cast<std::uint64_t>(value)); }
  ContentHasher& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
  ContentHasher& text(std::string_view value) {
    u64(value.size());
    bytes_.append(value);
    return *this;
  }
  ContentHasher& optional_text(const std::optional<std::string>& value) {
    byte(value ? 1 : 0);
    if (value) text(*value);
    return *this;
  }
  ContentHasher& optional_f64(const std::optional<double>& value) {
    byte(value ? 1 : 0);
    if (value) f64(*value);
    return *this;
  }
  std::uint64_t finish() const;

 private:
  ContentHasher& raw(const void* data, std::size_t size) {
    bytes_.append(static_cast<const char*>(data), size);
    return *this;
  }
  std::string bytes_;
};

}  // namespace marvokel::preview_raster
