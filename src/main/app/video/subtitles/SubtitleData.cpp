#include "app/video/subtitles/SubtitleData.h"

#include <array>
#include <charconv>

#include "app/video/project/ProjectPaths.h"
#include "common/files/FileIo.h"
#include "common/json/RyuLayout.h"
#include "common/json/RecordFields.h"
#include "common/json/RecordReaders.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::subtitles {
namespace {

using json::first_error;
using json::Json;
using json::RecordFields;

template <typename T>
using Read = std::expected<T, std::string>;

Read<SubtitleWord> read_word(const Json& value) {
  static constexpr std::array<std::string_view, 3> kKeys{"text", "start", "end"};
  auto f = RecordFields::read(value, "struct SubtitleWord", kKeys);
  if (!f) return std::unexpected(f.error());
  SubtitleWord w;
  if (auto r = first_error({json::read_text((*f)[0], w.text), json::read_number((*f)[1], w.start),
                            json::read_number((*f)[2], w.end)});
      !r)
    return std::unexpected(r.error());
  return w;
}

Read<std::vector<SubtitleWord>> read_words(const Json& value) { return json::read_list<SubtitleWord>(value, read_word); }

Read<SubtitleSegment> read_segment(const Json& value) {
  static constexpr std::array<std::string_view, 4> kKeys{"start", "end", "text", "words"};
  auto f = RecordFields::read(value, "struct SubtitleSegment", kKeys);
  if (!f) return std::unexpected(f.error());
  SubtitleSegment s;
  if (auto r = first_error({json::read_number((*f)[0], s.start), json::read_number((*f)[1], s.end),
                            json::read_text((*f)[2], s.text),
                            json::read_optional_nested((*f)[3], s.words, read_words)});
      !r)
    return std::unexpected(r.error());
  return s;
}

Read<SubtitleMeta> read_meta(const Json& value) {
  static constexpr std::array<std::string_view, 4> kKeys{"generatedAt", "language", "model", "prompt"};
  auto f = RecordFields::read(value, "struct SubtitleMeta", kKeys);
  if (!f) return std::unexpected(f.error());
  SubtitleMeta m;
  if (auto r = first_error({json::read_text((*f)[0], m.generated_at), json::read_text((*f)[1], m.language),
                            json::read_text((*f)[2], m.model), json::read_optional_text((*f)[3], m.prompt)});
      !r)
    return std::unexpected(r.error());
  return m;
}

Read<SubtitleData> read_data(const Json& value) {
  static constexpr std::array<std::string_view, 2> kKeys{"segments", "meta"};
  auto f = RecordFields::read(value, "struct SubtitleData", kKeys);
  if (!f) return std::unexpected(f.error());
  SubtitleData d;
  if (auto r = first_error({json::read_nested((*f)[0], d.segments,
                                              [](const Json& v) { return json::read_list<SubtitleSegment>(v, read_segment); }),
                            json::read_nested((*f)[1], d.meta, read_meta)});
      !r)
    return std::unexpected(r.error());
  return d;
}

// Parses a number the way a decimal float reader does: the whole text, no
// surrounding spaces, optional sign, digits with an optional fraction and
// exponent ("inf" and "nan" included).
std::optional<double> read_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

Json write_subtitle_data(const SubtitleData& data) {
  Json segments = Json::array();
  for (const SubtitleSegment& segment : data.segments) {
    Json s = Json::object();
    s["start"] = segment.start;
    s["end"] = segment.end;
    s["text"] = segment.text;
    if (segment.words) {
      Json words = Json::array();
      for (const SubtitleWord& word : *segment.words) {
        Json w = Json::object();
        w["text"] = word.text;
        w["start"] = word.start;
        w["end"] = word.end;
        words.push_back(std::move(w));
      }
      s["words"] = std::move(words);
    }
    segments.push_back(std::move(s));
  }
  Json meta = Json::object();
  meta["generatedAt"] = data.meta.generated_at;
  meta["language"] = data.meta.language;
  meta["model"] = data.meta.model;
  if (data.meta.prompt) meta["prompt"] = *data.meta.prompt;

  Json root = Json::object();
  root["segments"] = std::move(segments);
  root["meta"] = std::move(meta);
  return root;
}

std::expected<std::string, std::string> subtitle_data_to_json(const SubtitleData& data) {
  Json value = write_subtitle_data(data);
  // The pretty writer would turn a non-finite time into null, which does not
  // read back as a number.
  if (!json::all_finite(value)) return std::unexpected("a subtitle time is not a finite number");
  return json::write_pretty_ryu(value);
}

std::expected<SubtitleData, std::string> parse_subtitle_data(std::string_view text) {
  auto value = json::parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return read_data(*value);
}

std::optional<SubtitleData> load_subtitle_file(const std::filesystem::path& recording) {
  const std::filesystem::path path = project::subtitle_path(recording);
  auto text = files::read_file(path);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  auto data = parse_subtitle_data(*text);
  if (!data) {
    log::error("video", "failed to parse {}: {}", path.string(), data.error());
    return std::nullopt;
  }
  return std::move(*data);
}

std::optional<double> parse_srt_timestamp(std::string_view text) {
  const std::string_view t = text::trim_unicode_whitespace(text);
  const auto comma = t.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view clock = t.substr(0, comma);
  const std::string_view millis = t.substr(comma + 1);

  std::array<std::string_view, 3> parts;
  std::size_t count = 0, from = 0;
  while (true) {
    const auto colon = clock.find(':', from);
    if (count == parts.size()) return std::nullopt;
    parts[count++] = clock.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from);
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (count != 3) return std::nullopt;

  const auto hours = read_decimal(parts[0]);
  const auto minutes = read_decimal(parts[1]);
  const auto seconds = read_decimal(parts[2]);
  const auto ms = read_decimal(millis);
  if (!hours || !minutes || !seconds || !ms) return std::nullopt;
  return *hours * 3600 + *minutes * 60 + *seconds + *ms / 1000;
}

}  // namespace marvokel::subtitles
