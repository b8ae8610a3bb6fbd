#include "app/ui/icon/IconDocuments.h"

#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/ui/icon/SipHash.h"

namespace marvokel::icon {
namespace {

struct Cache {
  std::mutex mutex;
  std::map<std::pair<std::string, std::uint32_t>, IconDocument, std::less<>> documents;  // guarded by mutex
};

Cache& cache() {
  static Cache instance;
  return instance;
}

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string asset_id(std::string_view path, float stroke_width) {
  const auto bits = std::bit_cast<std::uint32_t>(stroke_width);
  std::vector<std::uint8_t> bytes(path.begin(), path.end());
  bytes.push_back(0xff);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return fmt::format("marvokel-icon:{:016x}:{:08x}", siphash13(bytes), bits);
}

std::string document_text(std::string_view path, float stroke_width) {
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
      "stroke=\"white\" stroke-width=\"{}\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"{}\"/></svg>",
      stroke_width, xml_escaped(path));
}

const IconDocument& icon_document(std::string_view path, float stroke_width) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  auto key = std::make_pair(std::string(path), std::bit_cast<std::uint32_t>(stroke_width));
  auto it = c.documents.find(key);
  if (it == c.documents.end()) {
    it = c.documents.emplace(std::move(key), IconDocument{asset_id(path, stroke_width), document_text(path, stroke_width)})
             .first;
  }
  return it->second;
}

std::size_t cached_document_count() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  return c.documents.size();
}

const IconDocument& play_glyph_document() {
  static const IconDocument document{
      "marvokel-glyph:filled-play",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"white\">"
      "<path d=\"M6 3 L20 12 L6 21 Z\"/></svg>"};
  return document;
}

}  // namespace marvokel::icon
