#include "app/video/decoder/VideoProbe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/video/decoder/FrameStream.h"
#include "app/video/tools/FfmpegTool.h"
#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::decoder {

namespace {

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && text::is_ascii_space(s.front())) s.remove_prefix(1);
  return s;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && text::is_ascii_space(s[i])) ++i;
    const std::size_t begin = i;
    while (i < s.size() && !text::is_ascii_space(s[i])) ++i;
    if (i > begin) out.push_back(s.substr(begin, i - begin));
  }
  return out;
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  std::uint32_t v = 0;
  if (s.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Accepts the forms a float literal of the summary takes (also "inf", "nan").
std::optional<double> parse_f64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> size_token(std::string_view line) {
  std::size_t i = 0;
  while (i <= line.size()) {
    std::size_t end = i;
    while (end < line.size() && line[end] != ',' && !text::is_ascii_space(line[end])) ++end;
    const std::string_view token = text::trim_ascii_space(line.substr(i, end - i));
    const std::size_t x = token.find('x');
    if (x != std::string_view::npos) {
      auto w = parse_u32(token.substr(0, x));
      auto h = parse_u32(token.substr(x + 1));
      if (w && h && *w != 0 && *h != 0) return std::pair{*w, *h};
    }
    if (end >= line.size()) break;
    i = end + 1;
  }
  return std::nullopt;
}

// false: the probe fails.
bool apply_pixel_aspect(std::string_view video_line, VideoProbe& probe) {
  const std::size_t at = video_line.find("[SAR ");
  if (at == std::string_view::npos) return true;
  std::string_view word = text::first_ascii_word(video_line.substr(at + 5));
  while (!word.empty() && word.back() == ']') word.remove_suffix(1);
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) return true;
  auto a = parse_u32(word.substr(0, colon));
  auto b = parse_u32(word.substr(colon + 1));
  if (!a || !b || *a == 0 || *b == 0 || *a == *b) return true;
  const std::uint64_t A = *a, B = *b;
  std::uint64_t w = probe.width, h = probe.height;
  if (A > B)
    w = (w * A + B / 2) / B;
  else
    h = (h * B + A / 2) / A;
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  if (w > kMax32 || h > kMax32) return false;
  if (w * h > kMaxCorrectedPixels) return false;
  probe.width = static_cast<std::uint32_t>(w);
  probe.height = static_cast<std::uint32_t>(h);
  probe.needs_scale = true;
  return true;
}

void apply_rotation(const std::vector<std::string_view>& lines, std::size_t video_index, VideoProbe& probe) {
  for (std::size_t i = video_index + 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (trim_start(line).starts_with("Stream #")) return;
    const std::size_t at = line.find("rotation of ");
    if (at == std::string_view::npos) continue;
    auto r = parse_f64(text::first_ascii_word(line.substr(at + 12)));
    if (!r) continue;
    if (std::abs(std::fmod(std::abs(*r), 180.0) - 90.0) < 0.5) std::swap(probe.width, probe.height);
    return;
  }
}

double frame_rate_of(std::string_view video_line) {
  const auto w = words(video_line);
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    std::string_view unit = w[i + 1];
    while (!unit.empty() && unit.front() == ',') unit.remove_prefix(1);
    while (!unit.empty() && unit.back() == ',') unit.remove_suffix(1);
    if (unit == "fps") return parse_f64(w[i]).value_or(60.0);
  }
  return 60.0;
}

void apply_duration_line(std::string_view line, VideoProbe& probe) {
  std::string_view after = line.substr(line.find("Duration: ") + 10);
  after = text::trim_ascii_space(after.substr(0, after.find(',')));
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = after.find(':', start);
    parts.push_back(after.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() >= 3) {
    auto h = parse_f64(parts[0]), m = parse_f64(parts[1]), s = parse_f64(parts[2]);
    if (h && m && s) probe.duration = *h * 3600.0 + *m * 60.0 + *s;
  }
  const std::size_t start_at = line.find("start: ");
  if (start_at != std::string_view::npos) {
    std::string_view value = line.substr(start_at + 7);
    value = value.substr(0, value.find(','));
    if (auto v = parse_f64(value)) probe.start_time = *v;
  }
}

bool is_audio_stream_line(std::string_view line) {
  line = trim_start(line);
  if (!line.starts_with("Stream #0:")) return false;
  const std::size_t sep = line.find(": ");
  return sep != std::string_view::npos && line.substr(sep + 2).starts_with("Audio:");
}

// Where the summary of the input ends and the probe run's own output begins.
bool ends_input_summary(std::string_view line) {
  return line.starts_with("Output #") || line.starts_with("Stream mapping:");
}

// The time showinfo gives the first decoded frame, on the file's own time line.
std::optional<double> first_frame_time(const std::vector<std::string_view>& lines) {
  ShowinfoParser parser;
  for (const auto line : lines) {
    if (!line.starts_with("[Parsed_showinfo_")) continue;
    if (auto time = parser.feed(line); time && std::isfinite(*time)) return time;
  }
  return std::nullopt;
}

}  // namespace

double frame_duration(const VideoProbe& probe) {
  if (probe.frame_rate > 0 && std::isfinite(probe.frame_rate)) return 1.0 / probe.frame_rate;
  return 1.0 / 60.0;
}

std::optional<VideoProbe> parse_probe_output(std::string_view summary) {
  const auto lines = split_lines(summary);
  std::size_t video_index = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("Video:") != std::string_view::npos) {
      video_index = i;
      break;
    }
  }
  if (video_index == lines.size()) return std::nullopt;
  const std::string_view video_line = lines[video_index];

  VideoProbe probe;
  auto size = size_token(video_line);
  if (!size) return std::nullopt;
  probe.width = size->first;
  probe.height = size->second;
  if (!apply_pixel_aspect(video_line, probe)) return std::nullopt;
  apply_rotation(lines, video_index, probe);
  probe.frame_rate = frame_rate_of(video_line);

  for (const auto line : lines) {
    if (line.find("Duration: ") != std::string_view::npos) {
      apply_duration_line(line, probe);
      break;
    }
  }
  for (const auto line : lines) {
    if (ends_input_summary(line)) break;
    if (is_audio_stream_line(line)) {
      probe.has_audio = true;
      break;
    }
  }
  probe.attached_picture = video_line.find("(attached pic)") != std::string_view::npos;
  // The picture starts at its first frame, not where the file starts: a sound
  // that begins before it, or a muxer that starts it a few milliseconds after
  // the sound (WebM, Matroska), must not put a frozen frame first.
  if (auto first = first_frame_time(lines)) {
    if (probe.duration > 0) probe.duration = std::max(0.0, probe.start_time + probe.duration - *first);
    probe.start_time = *first;
  }
  return probe;
}

std::vector<std::string> probe_arguments(const std::filesystem::path& input) {
  return {"-hide_banner", "-nostats", "-copyts", "-i", input.string(), "-map", "0:v:0", "-frames:v", "1",
          "-vf", "showinfo=checksum=0", "-f", "null", "-"};
}

namespace {

// What FFmpeg prints about the file, or nothing when it could not run.
std::optional<std::string> summary_of(const std::filesystem::path& ffmpeg, std::vector<std::string> arguments) {
  video::SupervisedCommand command{ffmpeg, std::move(arguments), video::StdinMode::null_device};
  // The exit status is not looked at: FFmpeg given only an input always fails
  // after printing the summary, and so does the frame read of a file without
  // a picture.
  auto run = video::run_supervised<std::string>(command, video::read_all_output, video::kProbeTimeLimit);
  if (!run) return std::nullopt;
  return text::sanitize_utf8(run->stderr_bytes);
}

}  // namespace

std::optional<VideoProbe> probe_video(const std::filesystem::path& ffmpeg, const std::filesystem::path& input) {
  const auto summary = summary_of(ffmpeg, probe_arguments(input));
  return summary ? parse_probe_output(*summary) : std::nullopt;
}

std::optional<SoundFormat> parse_sound_format(std::string_view summary) {
  const auto lines = split_lines(summary);
  std::uint32_t streams = 0;
  for (const auto line : lines) {
    if (ends_input_summary(line)) break;
    if (is_audio_stream_line(line)) ++streams;
  }
  for (const auto line : lines) {
    if (!is_audio_stream_line(line)) continue;
    // "Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, 5.1, fltp, 394 kb/s"
    std::string_view rest = line.substr(line.find("Audio:"));
    SoundFormat format;
    format.audio_streams = streams;
    bool rate_seen = false;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(", ");
      const std::string_view part = trim_start(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
      if (rate_seen) {
        format.layout = std::string(part);
        break;
      }
      if (part.ends_with(" Hz")) {
        format.sample_rate = parse_u32(part.substr(0, part.size() - 3)).value_or(0);
        rate_seen = true;
      }
    }
    return format;
  }
  return std::nullopt;
}

std::optional<SoundFormat> probe_sound(const std::filesystem::path& ffmpeg, const std::filesystem::path& input) {
  const auto summary = summary_of(ffmpeg, {"-hide_banner", "-i", input.string()});
  return summary ? parse_sound_format(*summary) : std::nullopt;
}

}  // namespace marvokel::decoder
