#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/util/Resources.h"
#include "app/video/subtitles/SubtitleData.h"
#include "common/json/JsonFwd.h"
#include "app/video/transcription/TranscriptionMessage.h"

// Subtitles from a recording's speech: the whisper.cpp command-line program
// runs on a 16 kHz mono WAV made from the microphone (else the system audio)
// track, and its full JSON output becomes the recording's subtitle.json. The
// speech models are downloaded on first use into <config>/whisper/. The job
// reports through a channel: download and transcription percents, then one
// final message.
namespace marvokel::transcription {

// Overrides the transcriber's location when anything exists at the path.
inline constexpr std::string_view kWhisperPathEnv = "MARVOKEL_WHISPER_PATH";
// Where the resources carry the bundled program (built from whisper.cpp).
inline constexpr std::string_view kWhisperResourceFolder = "binaries/whisper";
inline constexpr std::string_view kWhisperResourceFile = "whisper";
inline constexpr std::string_view kWhisperProgramName = "whisper";

// The model download address: "<base>/<model file>". The setting replaces
// the base (tests point it at a local server).
inline constexpr std::string_view kModelUrlEnv = "MARVOKEL_WHISPER_MODEL_URL";
inline constexpr std::string_view kDefaultModelBaseUrl = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main";
inline constexpr std::chrono::seconds kModelDownloadTimeLimit{1800};
inline constexpr std::size_t kDownloadBufferBytes = 64 * 1024;
inline constexpr std::size_t kStderrChunkBytes = 8192;

// The sample rates of the conversion: the decoded tracks and the program's input.
inline constexpr int kSourceRate = 48000;
inline constexpr int kWhisperRate = 16000;

inline constexpr std::string_view kWavName = "temp_transcribe.wav";
inline constexpr std::string_view kOutputBaseName = "temp_transcribe";
inline constexpr std::string_view kOutputJsonName = "temp_transcribe.json";

// Each sends one message; a receiver that is gone is ignored.
void send_transcribe_progress(const MessageSender& sender, std::uint8_t percent);
void send_download_progress(const MessageSender& sender, std::uint8_t percent);

// ---- the program and its models ----

// MARVOKEL_WHISPER_PATH when something exists there; else the bundled
// program; else the first "whisper" on PATH; else the bare name.
std::filesystem::path whisper_binary_path();
// The same with the resource lookup starting from `context`.
std::filesystem::path whisper_binary_path(const resources::LookupContext& context);

std::filesystem::path models_dir();
std::string_view model_file_name(std::string_view model);
std::string_view dtw_preset(std::string_view model);
std::filesystem::path model_file_path(std::string_view model);

// What the published model files are: size in bytes and SHA-1 (lower-case hex).
struct ModelChecksum {
  std::uint64_t size = 0;
  std::string sha1;
};
std::optional<ModelChecksum> published_checksum(std::string_view model_file);
// The setting when it is set and not empty, else the default; no trailing "/".
std::string model_base_url();

// Downloads `url` into `target` through "<target>.part" and renames it on
// success. `expected` (when given) must match the received bytes, else the
// ".part" file is removed and nothing is renamed. Errors are the job's texts.
std::expected<void, std::string> download_model(const std::string& url, const std::filesystem::path& target,
                                                const std::optional<ModelChecksum>& expected,
                                                const MessageSender& sender);

// ---- the whole job ----

// Runs on the calling thread; every result goes through the job's sender,
// which is released at the end.
void transcribe_recording(TranscriptionJob job);

// ---- the program run ----

struct WhisperRun {
  bool succeeded = false;  // exited normally with status 0
  std::string error_output;
};
// Starts the program (standard output discarded), reads its standard error
// on this thread, reports progress mentions and waits for it. The error text
// when it cannot be started, read or waited for.
std::expected<WhisperRun, std::string> run_whisper(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments,
                                                   const MessageSender& sender);

// What a failed run says: the last three non-blank lines of its error output
// that are no progress reports, each trimmed; the lines before (model
// loading, system details) would bury why it stopped.
inline constexpr std::size_t kWhisperFailureLines = 3;
std::string whisper_failure_lines(std::string_view error_output);

// The first valid "progress = N%" of a lower-cased chunk (N fits 16 bits).
std::optional<std::uint16_t> find_progress_mention(std::string_view lower_chunk);
// The job's percent for the program's own: 15..95.
std::uint8_t transcriber_percent(std::uint16_t reported);

std::vector<std::string> whisper_arguments(std::string_view model, const std::filesystem::path& model_path,
                                           const std::filesystem::path& wav, const std::filesystem::path& output_base,
                                           std::string_view prompt);
// The arguments of the second run when the first one's error output says
// the DTW option was refused ("-dtw" and its value dropped, "-ojf" -> "-oj");
// none when it does not say so.
std::optional<std::vector<std::string>> retry_without_dtw(const std::vector<std::string>& arguments,
                                                          std::string_view error_output);

// ---- the audio ----

// (left + right) / 2 of one frame of interleaved stereo.
double mono_sample(std::span<const std::int16_t> stereo, std::size_t frame);
// 48 kHz stereo to 16 kHz mono by linear interpolation (no filter). Empty
// when no output sample results.
std::vector<std::int16_t> resample_for_whisper(std::span<const std::int16_t> stereo);
// A canonical 44-byte-header PCM WAV, 16 kHz mono 16-bit.
std::string wav_file(std::span<const std::int16_t> samples);

// ---- the output ----

// "H:M:S[.,]fff" -> seconds; the fraction is padded or cut to milliseconds.
std::optional<double> parse_transcript_timestamp(std::string_view text);

struct TokenRecord {
  std::optional<double> start;
  std::optional<double> end;
  std::string text;  // leading whitespace removed
  bool starts_word = false;
  bool operator==(const TokenRecord&) const = default;
};
// The next usable token of `tokens` from `position` on (which moves past
// it): tokens without text, blank ones and "[_..." markers are skipped.
std::optional<TokenRecord> next_transcript_token(const json::Json& tokens, std::size_t& position);

// The program's JSON made parseable: raw control characters inside strings
// escaped, invalid UTF-8 replaced, bare nan/inf numbers read as null.
std::string repair_transcript_json(std::string_view text);

// The segments of the program's output; times are clamped to
// [0, audio_seconds] with start <= end. Errors are the job's texts.
std::expected<std::vector<subtitles::SubtitleSegment>, std::string> transcript_segments(std::string_view text,
                                                                                       double audio_seconds);

// RFC 3339 in UTC: seconds, a fraction only when there is one (3, 6 or 9
// digits), "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point time);

}  // namespace marvokel::transcription
