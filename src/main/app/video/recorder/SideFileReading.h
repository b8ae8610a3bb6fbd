#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/FileIo.h"
#include "common/json/CutDocument.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

// How the readers of the recorder's side files (cursor.json, keys.json) take
// a file in: whole when it parses; else, when the recorder died while writing
// it, up to its last whole event, and then (having no meta block) lasting
// until that event. Nothing (silently) when the file is missing, unreadable
// or not UTF-8; nothing and one line on standard error ("[video] failed to
// parse {}: {}") when it does not parse either way.
namespace marvokel::recorder {

// `parse`: text -> std::expected<Record, std::string>; a Record has `events`
// with a `timestamp` each and a `meta` with a `duration`.
template <typename Record, typename Parse>
std::optional<Record> load_side_file(const std::filesystem::path& path, Parse&& parse) {
  auto text = files::read_file(path);
  if (!text) return std::nullopt;
  std::optional<std::string> problem;
  if (text::is_valid_utf8(*text)) {
    auto whole = parse(std::string_view(*text));
    if (whole) return std::move(*whole);
    problem = whole.error();
  }
  if (const auto mended = json::close_cut_document(*text); mended && text::is_valid_utf8(*mended)) {
    if (auto kept = parse(std::string_view(*mended))) {
      log::warning("video", "{} was cut short: read up to its last whole record", path.string());
      if (kept->meta.duration == 0) {
        for (const auto& event : kept->events) kept->meta.duration = std::max(kept->meta.duration, event.timestamp);
      }
      return std::move(*kept);
    }
  }
  if (problem) log::error("video", "failed to parse {}: {}", path.string(), *problem);
  return std::nullopt;
}

}  // namespace marvokel::recorder
