#include "app/video/transcription/Transcription.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/util/Resources.h"
#include "app/video/audio/AudioTrack.h"
#include "app/video/project/ProjectPaths.h"
#include "common/files/FileIo.h"
#include "common/files/PrivateTemp.h"
#include "common/json/Json.h"
#include "common/os/UniqueFd.h"
#include "common/process/ChildProcess.h"
#include "common/process/FindProgram.h"
#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::transcription {

namespace fs = std::filesystem;
namespace utf8 = marvokel::text;

namespace {

void send(const MessageSender& sender, TranscriptionMessage message) {
  if (sender) (void)sender.send(std::move(message));
}

std::string error_text(const std::error_code& error) { return error.message(); }

bool exists_any(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string_view trim_ascii(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The words looked for are ASCII, so folding ASCII letters finds them in
// any capitalisation.
std::string lower_ascii(std::string_view s) { return text::to_ascii_lower(s); }

std::optional<std::uint32_t> parse_u32(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void send_transcribe_progress(const MessageSender& sender, std::uint8_t percent) {
  send(sender, TranscribeProgress{percent});
}

void send_download_progress(const MessageSender& sender, std::uint8_t percent) {
  send(sender, DownloadProgress{percent});
}

// ---- the program and its models ----

fs::path whisper_binary_path() { return whisper_binary_path(resources::current_context()); }

fs::path whisper_binary_path(const resources::LookupContext& context) {
  if (const char* value = std::getenv(std::string(kWhisperPathEnv).c_str()); value != nullptr && *value != '\0') {
    if (exists_any(value)) return fs::path(value);
  }
  const fs::path relative = fs::path(kWhisperResourceFolder) / kWhisperResourceFile;
  if (auto bundled = resources::find_resource(context, relative, resources::kSourceFolder)) return *bundled;
  if (auto found = process::find_program(kWhisperProgramName)) return *found;
  return fs::path(kWhisperProgramName);
}

fs::path models_dir() { return config::config_dir() / "whisper"; }

std::string_view model_file_name(std::string_view model) {
  if (model == "small") return "ggml-small.bin";
  if (model == "medium") return "ggml-medium.bin";
  return "ggml-base.bin";
}

std::string_view dtw_preset(std::string_view model) {
  if (model == "small") return "small";
  if (model == "medium") return "medium";
  return "base";
}

fs::path model_file_path(std::string_view model) { return models_dir() / model_file_name(model); }

std::optional<ModelChecksum> published_checksum(std::string_view model_file) {
  if (model_file == "ggml-base.bin") return ModelChecksum{147951465, "465707469ff3a37a2b9b8d8f89f2f99de7299dac"};
  if (model_file == "ggml-small.bin") return ModelChecksum{487601967, "55356645c2b361a969dfd0ef2c5a50d530afd8d5"};
  if (model_file == "ggml-medium.bin") return ModelChecksum{1533763059, "fd9727b6e1217c2f614f9b698455c4ffd82463b4"};
  return std::nullopt;
}

std::string model_base_url() {
  std::string base(kDefaultModelBaseUrl);
  if (const char* value = std::getenv(std::string(kModelUrlEnv).c_str()); value != nullptr && *value != '\0')
    base = value;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// ---- the program run ----

std::optional<std::uint16_t> find_progress_mention(std::string_view chunk) {
  constexpr std::string_view kWord = "progress";
  const auto skip = [&](std::size_t& i, std::string_view set) {
    while (i < chunk.size() && set.find(chunk[i]) != std::string_view::npos) ++i;
  };
  for (std::size_t from = 0;;) {
    const std::size_t at = chunk.find(kWord, from);
    if (at == std::string_view::npos) return std::nullopt;
    from = at + kWord.size();
    std::size_t i = from;
    skip(i, " \t\r\n");
    if (i >= chunk.size() || chunk[i] != '=') continue;
    ++i;
    skip(i, " \t\r\n");
    const std::size_t digits = i;
    while (i < chunk.size() && chunk[i] >= '0' && chunk[i] <= '9') ++i;
    if (i == digits) continue;
    const std::string_view number = chunk.substr(digits, i - digits);
    skip(i, " \t");
    if (i >= chunk.size() || chunk[i] != '%') continue;
    const auto value = parse_u32(number);
    if (!value || *value > 0xFFFF) continue;
    return static_cast<std::uint16_t>(*value);
  }
}

std::uint8_t transcriber_percent(std::uint16_t reported) {
  const double scaled = std::round(static_cast<double>(std::min<std::uint16_t>(reported, 100)) * 0.8);
  return static_cast<std::uint8_t>(15 + static_cast<int>(scaled));
}

std::expected<WhisperRun, std::string> run_whisper(const fs::path& program, const std::vector<std::string>& arguments,
                                                   const MessageSender& sender) {
  const auto failed = [](std::string_view why) { return fmt::format("Whisper could not be started: {}", why); };
  os::UniqueFd null_out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_out) return std::unexpected(failed(std::strerror(errno)));

  process::SpawnOptions options;
  options.argv.push_back(program.string());
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.stdout_target = null_out.get();
  options.pipe_stderr = true;
  auto child = process::ChildProcess::spawn(options);
  if (!child) return std::unexpected(failed(child.error()));
  null_out.reset();

  WhisperRun run;
  std::string chunk(kStderrChunkBytes, '\0');
  const int fd = child->stderr_fd().get();
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = std::strerror(errno);
      child->kill(SIGKILL);
      (void)child->wait();
      return std::unexpected(failed(why));
    }
    if (n == 0) break;
    const std::string text = utf8::sanitize_utf8(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    run.error_output += text;
    if (const auto reported = find_progress_mention(lower_ascii(text)))
      send_transcribe_progress(sender, transcriber_percent(*reported));
  }
  child->stderr_fd().reset();
  run.succeeded = child->wait().success();
  return run;
}

std::string whisper_failure_lines(std::string_view text) {
  std::vector<std::string_view> kept;
  while (!text.empty() && kept.size() < kWhisperFailureLines) {
    const std::size_t newline = text.find_last_of('\n');
    const std::string_view line = trim_ascii(newline == std::string_view::npos ? text : text.substr(newline + 1));
    if (!line.empty() && !find_progress_mention(lower_ascii(line))) kept.push_back(line);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(0, newline);
  }
  std::string out;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (!out.empty()) out += '\n';
    out += *it;
  }
  return out;
}

std::vector<std::string> whisper_arguments(std::string_view model, const fs::path& model_path, const fs::path& wav,
                                           const fs::path& output_base, std::string_view prompt) {
  std::vector<std::string> args{"-m",   utf8::sanitize_utf8(model_path.native()),
                                "-f",   utf8::sanitize_utf8(wav.native()),
                                "-ojf", "-of",
                                utf8::sanitize_utf8(output_base.native()),
                                "-ml",  "60",
                                "-sow", "-nfa",
                                "-dtw", std::string(dtw_preset(model)),
                                // Progress on standard error, which the job reads for its percent.
                                "-pp"};
  if (!utf8::trim_unicode_whitespace(prompt).empty()) {
    args.emplace_back("--prompt");
    args.emplace_back(prompt);
  }
  return args;
}

std::optional<std::vector<std::string>> retry_without_dtw(const std::vector<std::string>& arguments,
                                                          std::string_view error_output) {
  const std::string lower = lower_ascii(error_output);
  if (lower.find("dtw") == std::string::npos) return std::nullopt;
  if (lower.find("unsupported") == std::string::npos && lower.find("unknown") == std::string::npos)
    return std::nullopt;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-dtw") {
      ++i;  // and its value
      continue;
    }
    out.push_back(arguments[i] == "-ojf" ? std::string("-oj") : arguments[i]);
  }
  return out;
}

// ---- the audio ----

double mono_sample(std::span<const std::int16_t> stereo, std::size_t frame) {
  return (static_cast<double>(stereo[frame * 2]) + static_cast<double>(stereo[frame * 2 + 1])) * 0.5;
}

std::vector<std::int16_t> resample_for_whisper(std::span<const std::int16_t> stereo) {
  const std::size_t frames = stereo.size() / 2;
  if (frames == 0) return {};
  const double ratio = static_cast<double>(kSourceRate) / kWhisperRate;
  const auto count = static_cast<std::size_t>(std::round(static_cast<double>(frames) / ratio));
  std::vector<std::int16_t> out;
  out.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    const double p = static_cast<double>(j) * ratio;
    const auto i = static_cast<std::size_t>(std::floor(p));
    const double a = mono_sample(stereo, std::min(i, frames - 1));
    const double b = mono_sample(stereo, std::min(i + 1, frames - 1));
    const double f = p - static_cast<double>(i);
    const double value = std::clamp((1 - f) * a + f * b, -32768.0, 32767.0);
    out.push_back(static_cast<std::int16_t>(value));
  }
  return out;
}

std::string wav_file(std::span<const std::int16_t> samples) {
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + data_size);
  const auto u32 = [&out](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  const auto u16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(data_size + 36);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(kWhisperRate);
  u32(kWhisperRate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(data_size);
  for (const std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return out;
}

// ---- the output ----

std::optional<double> parse_transcript_timestamp(std::string_view text) {
  text = trim_ascii(text);
  std::uint32_t millis = 0;
  std::string_view clock = text;
  if (const std::size_t sep = text.find_first_of(".,"); sep != std::string_view::npos) {
    std::string fraction(text.substr(sep + 1));
    clock = text.substr(0, sep);
    if (fraction.size() < 3) fraction.append(3 - fraction.size(), '0');
    // A leading "+" is accepted, so it counts as one of the three characters.
    const auto value = parse_u32(std::string_view(fraction).substr(0, 3));
    if (!value) return std::nullopt;
    millis = *value;
  }
  std::uint32_t parts[3];
  std::size_t count = 0;
  for (std::size_t from = 0;;) {
    const std::size_t colon = clock.find(':', from);
    const std::string_view part = clock.substr(from, colon == std::string_view::npos ? colon : colon - from);
    if (count == 3) return std::nullopt;
    const auto value = parse_u32(part);
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (count != 3) return std::nullopt;
  return static_cast<double>(parts[0]) * 3600 + static_cast<double>(parts[1]) * 60 + static_cast<double>(parts[2]) +
         static_cast<double>(millis) / 1000;
}

namespace {

std::optional<double> number_at(const json::Json& object, std::string_view outer, std::string_view inner) {
  if (!object.is_object()) return std::nullopt;
  const auto o = object.find(outer);
  if (o == object.end() || !o->is_object()) return std::nullopt;
  const auto i = o->find(inner);
  if (i == o->end() || !i->is_number()) return std::nullopt;
  return i->get<double>();
}

std::optional<std::string> text_at(const json::Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> time_of(const json::Json& segment, std::string_view which) {
  if (auto ms = number_at(segment, "offsets", which)) return *ms / 1000;
  if (segment.is_object()) {
    if (const auto ts = segment.find("timestamps"); ts != segment.end() && ts->is_object()) {
      if (const auto t = ts->find(which); t != ts->end() && t->is_string())
        return parse_transcript_timestamp(t->get_ref<const std::string&>());
    }
  }
  return std::nullopt;
}

// Keeps a time inside the audio; NaN (never written by the program, but read
// leniently) counts as the start.
double clamp_time(double t, double audio_seconds) {
  if (!std::isfinite(t)) return t > 0 ? audio_seconds : 0;
  return std::clamp(t, 0.0, audio_seconds);
}

}  // namespace

std::optional<TokenRecord> next_transcript_token(const json::Json& tokens, std::size_t& position) {
  if (!tokens.is_array()) return std::nullopt;
  while (position < tokens.size()) {
    const json::Json& token = tokens[position++];
    const auto text = text_at(token, "text");
    if (!text || text->starts_with("[_") || utf8::trim_unicode_whitespace(*text).empty()) continue;
    TokenRecord record;
    if (auto ms = number_at(token, "offsets", "from")) record.start = *ms / 1000;
    if (auto ms = number_at(token, "offsets", "to")) record.end = *ms / 1000;
    record.starts_word = text->front() == ' ';
    std::string_view rest = *text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' ||
                             rest.front() == '\r' || rest.front() == '\f' || rest.front() == '\v'))
      rest.remove_prefix(1);
    record.text = std::string(rest);
    return record;
  }
  return std::nullopt;
}

std::string repair_transcript_json(std::string_view raw) {
  const std::string text = utf8::sanitize_utf8(raw);
  std::string out;
  out.reserve(text.size() + 64);
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(c);
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
        out.push_back(c);
      } else if (static_cast<unsigned char>(c) < 0x20) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
      } else {
        out.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      out.push_back(c);
      continue;
    }
    // printf's words for numbers it cannot write as JSON numbers.
    bool replaced = false;
    for (std::string_view word : {"-nan", "nan", "-inf", "inf"}) {
      if (std::string_view(text).substr(i).starts_with(word)) {
        out += "null";
        i += word.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(c);
  }
  return out;
}

std::expected<std::vector<subtitles::SubtitleSegment>, std::string> transcript_segments(std::string_view text,
                                                                                       double audio_seconds) {
  json::Json root;
  try {
    root = json::Json::parse(repair_transcript_json(text));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("the transcript could not be parsed: {}", error.what()));
  }
  const auto array = root.is_object() ? root.find("transcription") : root.end();
  if (!root.is_object() || array == root.end() || !array->is_array() || array->empty())
    return std::unexpected(std::string("No speech was found in this recording"));

  std::vector<subtitles::SubtitleSegment> segments;
  segments.reserve(array->size());
  for (const json::Json& element : *array) {
    subtitles::SubtitleSegment segment;
    const double start = clamp_time(time_of(element, "from").value_or(0), audio_seconds);
    const double end = std::max(start, clamp_time(time_of(element, "to").value_or(start), audio_seconds));
    segment.start = start;
    segment.end = end;
    segment.text = std::string(utf8::trim_unicode_whitespace(text_at(element, "text").value_or("")));

    const auto tokens = element.is_object() ? element.find("tokens") : element.end();
    if (element.is_object() && tokens != element.end() && tokens->is_array() && !tokens->empty()) {
      std::vector<subtitles::SubtitleWord> words;
      std::optional<subtitles::SubtitleWord> open;
      std::size_t position = 0;
      while (auto token = next_transcript_token(*tokens, position)) {
        const double s = std::max(token->start.value_or(start), start);
        const double e = std::min(token->end.value_or(end), end);
        if (!(s < e)) continue;
        if (!open || token->starts_word) {
          if (open) words.push_back(std::move(*open));
          open = subtitles::SubtitleWord{std::move(token->text), s, e};
        } else {
          open->text += token->text;
          open->end = e;
        }
      }
      if (open) words.push_back(std::move(*open));
      if (!words.empty()) segment.words = std::move(words);
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since = time.time_since_epoch();
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs).count();
  if (nanos < 0) {
    nanos += 1'000'000'000;
    secs -= seconds(1);
  }
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0)
      out += fmt::format(".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0)
      out += fmt::format(".{:06}", nanos / 1'000);
    else
      out += fmt::format(".{:09}", nanos);
  }
  return out + "+00:00";
}

// ---- the whole job ----

namespace {

// Where the WAV and the program's output go: the bundle, else a private
// temporary folder (the system's is shared with other users).
std::expected<fs::path, std::string> working_folder(const fs::path& recording) {
  if (auto bundle = project::bundle_dir(recording)) return *bundle;
  auto temp = files::private_temp_dir();
  if (!temp) return std::unexpected(fmt::format("could not write the audio: {}", temp.error()));
  return *temp;
}

std::expected<void, std::string> provide_model(std::string_view model, const MessageSender& sender) {
  const fs::path target = model_file_path(model);
  std::error_code ec;
  if (fs::exists(target, ec)) return {};
  const fs::path folder = models_dir();
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("could not create {}: {}", folder.string(), error_text(ec)));
  const std::string name(model_file_name(model));
  return download_model(model_base_url() + "/" + name, target, published_checksum(name), sender);
}

std::expected<std::size_t, std::string> run_job(const TranscriptionJob& job) {
  const MessageSender& sender = job.sender;
  if (auto provided = provide_model(job.model, sender); !provided) return std::unexpected(provided.error());

  const fs::path program = whisper_binary_path();
  const fs::path model_path = model_file_path(job.model);
  std::error_code ec;
  if (!exists_any(program)) return std::unexpected(std::string("Whisper binary not found"));
  if (!fs::exists(model_path, ec)) return std::unexpected(fmt::format("Model {} not found", job.model));
  send_transcribe_progress(sender, 5);

  auto pcm = audio::decode_pcm(project::mic_audio_path(job.recording));
  if (!pcm) pcm = audio::decode_pcm(project::system_audio_path(job.recording));
  if (!pcm) return std::unexpected(std::string("Audio file not found"));
  const std::vector<std::int16_t> samples = resample_for_whisper(*pcm);
  pcm.reset();
  if (samples.empty()) return std::unexpected(std::string("The recording has no audio to transcribe"));
  const double audio_seconds = static_cast<double>(samples.size()) / kWhisperRate;

  const auto folder = working_folder(job.recording);
  if (!folder) return std::unexpected(folder.error());
  const fs::path wav = *folder / kWavName;
  if (auto written = files::write_file_nofollow(wav, wav_file(samples), 0600); !written)
    return std::unexpected(fmt::format("could not write the audio: {}", error_text(written.error())));
  send_transcribe_progress(sender, 15);

  const fs::path output_json = *folder / kOutputJsonName;
  auto args = whisper_arguments(job.model, model_path, wav, *folder / kOutputBaseName, job.prompt);
  auto outcome = [&]() -> std::expected<void, std::string> {
    auto run = run_whisper(program, args, sender);
    if (!run) return std::unexpected(run.error());
    if (run->succeeded) return {};
    if (auto retry = retry_without_dtw(args, run->error_output)) {
      run = run_whisper(program, *retry, sender);
      if (!run) return std::unexpected(run.error());
      if (run->succeeded) return {};
    }
    return std::unexpected(fmt::format("Whisper failed: {}", whisper_failure_lines(run->error_output)));
  }();
  fs::remove(wav, ec);
  send_transcribe_progress(sender, 95);
  if (!outcome) return std::unexpected(outcome.error());

  auto text = files::read_file(output_json);
  if (!text) return std::unexpected(std::string("Whisper produced no transcript"));
  fs::remove(output_json, ec);
  auto segments = transcript_segments(*text, audio_seconds);
  if (!segments) return std::unexpected(segments.error());

  subtitles::SubtitleData data;
  data.segments = std::move(*segments);
  data.meta.generated_at = rfc3339_utc(std::chrono::system_clock::now());
  data.meta.language = "auto";
  data.meta.model = job.model;
  if (!job.prompt.empty()) data.meta.prompt = job.prompt;
  const auto bytes = subtitles::subtitle_data_to_json(data);
  if (!bytes) return std::unexpected(fmt::format("the transcript could not be saved: {}", bytes.error()));
  // Replaced whole: a failed write keeps the subtitles the recording had.
  const fs::path target = project::subtitle_path(job.recording);
  fs::path temp = target;
  temp += ".tmp";
  if (auto saved = files::write_private_file_atomically(target, *bytes, temp); !saved)
    return std::unexpected(fmt::format("the transcript could not be saved: {}", error_text(saved.error())));
  send_transcribe_progress(sender, 100);
  return data.segments.size();
}

}  // namespace

void transcribe_recording(TranscriptionJob job) {
  auto outcome = run_job(job);
  send(job.sender, Finished{std::move(outcome)});
  job.sender.reset();
}

}  // namespace marvokel::transcription
