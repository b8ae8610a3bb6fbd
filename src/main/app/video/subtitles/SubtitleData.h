#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/JsonFwd.h"

// subtitle.json: the one subtitle file of a recording, written by
// transcription, the subtitle import and the data dialog, read by the export,
// the compositor and the editor's summaries. Times are seconds of the source
// recording.
namespace marvokel::subtitles {

struct SubtitleWord {
  std::string text;
  double start = 0;
  double end = 0;
  bool operator==(const SubtitleWord&) const = default;
};

struct SubtitleSegment {
  double start = 0;
  double end = 0;
  std::string text;
  std::optional<std::vector<SubtitleWord>> words;  // none: no word timings (differs from an empty list)
  bool operator==(const SubtitleSegment&) const = default;
};

struct SubtitleMeta {
  std::string generated_at;  // RFC 3339
  std::string language;
  std::string model;
  std::optional<std::string> prompt;
  bool operator==(const SubtitleMeta&) const = default;
};

struct SubtitleData {
  std::vector<SubtitleSegment> segments;  // file order, not sorted here
  SubtitleMeta meta;
  bool operator==(const SubtitleData&) const = default;
};

// The JSON value in file order ("segments", "meta"; per segment "start",
// "end", "text", then "words" only when present; per meta "generatedAt",
// "language", "model", then "prompt" only when present).
json::Json write_subtitle_data(const SubtitleData& data);

// The whole file: two-space pretty JSON, no newline after the closing brace.
// Fails only on a number the writer cannot write (not finite).
std::expected<std::string, std::string> subtitle_data_to_json(const SubtitleData& data);

// Strict JSON (a key given twice, a wrong type or trailing text is an error);
// unknown keys are skipped, missing ones take their defaults, null "words"
// or "prompt" reads as absent. The error is the reader's message.
std::expected<SubtitleData, std::string> parse_subtitle_data(std::string_view text);

// The subtitle.json of a recording: none when it cannot be read as UTF-8
// (silently) or does not parse ("[video] failed to parse {}: {}" on
// standard error).
std::optional<SubtitleData> load_subtitle_file(const std::filesystem::path& recording);

// "HH:MM:SS,mmm" → seconds; the part after the comma counts as milliseconds
// as written ("1,5" is 1.005 s). None without a comma, without exactly three
// colon-separated parts or when a number does not read.
std::optional<double> parse_srt_timestamp(std::string_view text);

}  // namespace marvokel::subtitles

// The transcription module writes and reads the same file under its own names.
namespace marvokel::transcription {
using subtitles::load_subtitle_file;
using subtitles::parse_srt_timestamp;
using subtitles::parse_subtitle_data;
using subtitles::subtitle_data_to_json;
using subtitles::write_subtitle_data;
}  // namespace marvokel::transcription
