#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// SHA-512 fed piece by piece, for data too large to hold at once.
namespace marvokel::crypto {

using Sha512 = std::array<std::uint8_t, 64>;

class Sha512Hasher {
 public:
  Sha512Hasher();
  ~Sha512Hasher();
  Sha512Hasher(const Sha512Hasher&) = delete;
  Sha512Hasher& operator=(const Sha512Hasher&) = delete;

  void update(std::span<const std::uint8_t> data);
  // The digest of everything fed; the hasher is spent afterwards.
  Sha512 finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace marvokel::crypto
