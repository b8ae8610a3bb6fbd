#pragma once

#include <string>
#include <string_view>

#include "common/text/Utf8.h"

namespace marvokel::upload {

// How much of a refusing server's answer an error message quotes.
inline constexpr std::size_t kErrorBodyCharacters = 200;

// The start of a response body for an error message: valid UTF-8, at most
// kErrorBodyCharacters characters.
inline std::string body_excerpt(std::string_view body) {
  const std::string text = text::sanitize_utf8(body);
  return std::string(text::first_code_points(text, kErrorBodyCharacters));
}

}  // namespace marvokel::upload
