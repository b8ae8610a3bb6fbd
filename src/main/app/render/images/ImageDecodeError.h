#pragma once

#include <string>

namespace marvokel::images {

// Why a decode failed; `message` is shown or logged unchanged.
struct ImageDecodeError {
  enum class Kind { Io, UndeterminedFormat, UnmappedExtension, UnsupportedFormat, MemoryLimit, Rejected };
  Kind kind = Kind::Rejected;
  std::string message;

  static ImageDecodeError memory_limit() { return {Kind::MemoryLimit, "Memory limit exceeded"}; }
  static ImageDecodeError rejected(std::string text) { return {Kind::Rejected, std::move(text)}; }
};

}  // namespace marvokel::images
