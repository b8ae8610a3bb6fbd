// The whole transcription job against real programs: the whisper-cli the
// build makes (on espeak-ng speech, with a random-weight model written here),
// a scripted stand-in for the failure paths, and model downloads from a local
// HTTP server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "app/video/subtitles/SubtitleData.h"
#include "app/video/transcription/Transcription.h"
#include "common/files/FileIo.h"
#include "common/process/FindProgram.h"
#include "support/HttpRecorder.h"
#include "support/MediaFixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/WhisperTestModel.h"

namespace marvokel::transcription {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempTree;

// Runs a job to its end and hands back every message it sent.
std::vector<TranscriptionMessage> run_job(const std::string& model, const fs::path& recording,
                                          const std::string& prompt = {}) {
  auto [sender, receiver] = thread::make_channel<TranscriptionMessage>(0);
  transcribe_recording(TranscriptionJob{model, recording, prompt, std::move(sender)});
  std::vector<TranscriptionMessage> messages;
  while (auto message = receiver.recv()) messages.push_back(std::move(*message));
  return messages;
}

std::expected<std::size_t, std::string> outcome_of(const std::vector<TranscriptionMessage>& messages) {
  if (messages.empty()) return std::unexpected(std::string("no message"));
  const auto* finished = std::get_if<Finished>(&messages.back());
  if (finished == nullptr) return std::unexpected(std::string("the last message is not the final one"));
  return finished->outcome;
}

template <typename Kind>
std::vector<int> percents(const std::vector<TranscriptionMessage>& messages) {
  std::vector<int> out;
  for (const auto& m : messages)
    if (const auto* p = std::get_if<Kind>(&m)) out.push_back(p->percent);
  return out;
}

std::string sha1_hex(const std::string& bytes) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), value, &length, EVP_sha1(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", value[i]);
  return hex;
}

void write_text(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all);
}

// A bundle whose mic.m4a holds `text` spoken by espeak-ng.
fs::path speech_bundle(const TempTree& tree, const std::string& text) {
  const fs::path bundle = tree / "Talk.marvokel";
  fs::create_directories(bundle);
  EXPECT_TRUE(test::write_speech_track(bundle / "mic.m4a", text));
  return bundle;
}

// The audio's length as ffprobe reads it.
double audio_seconds(const fs::path& file) {
  const std::string line = "ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " +
                           test::shell_quote(file.string());
  FILE* pipe = ::popen(line.c_str(), "r");
  char buffer[64] = {};
  const bool read = pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  if (pipe != nullptr) ::pclose(pipe);
  return read ? std::stod(buffer) : 0;
}

class TranscribeRecording : public ::testing::Test {
 protected:
  TempTree tree;
  ScopedEnv config{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  // Never the real model host, whatever a test forgets.
  ScopedEnv models{std::string(kModelUrlEnv), std::string("http://127.0.0.1:9/unreachable")};
};

TEST_F(TranscribeRecording, TheBuiltTranscriberWritesSubtitlesFromSpeech) {
  std::optional<ScopedEnv> no_override(std::in_place, std::string(kWhisperPathEnv), std::nullopt);
  const fs::path program = whisper_binary_path();
  ASSERT_TRUE(fs::is_regular_file(program)) << "the build did not bundle whisper-cli at " << program;
  ASSERT_EQ(program.parent_path().filename(), "whisper");
  no_override.reset();
  ASSERT_TRUE(test::write_quick_whisper_wrapper(tree / "quick-whisper", program));
  ScopedEnv quick(std::string(kWhisperPathEnv), (tree / "quick-whisper").string());

  const fs::path bundle = speech_bundle(tree, "Hello there, subtitles.");
  fs::create_directories(models_dir());
  ASSERT_TRUE(test::write_random_whisper_model(model_file_path("base")));

  const auto messages = run_job("base", bundle, "  Marvokel  ");
  const auto outcome = outcome_of(messages);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_GT(*outcome, 0u);

  const auto progress = percents<TranscribeProgress>(messages);
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress[0], 5);
  EXPECT_EQ(progress[1], 15);
  EXPECT_EQ(progress[progress.size() - 2], 95);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GT(progress.size(), 4u) << "the transcriber reported no progress";
  EXPECT_TRUE(percents<DownloadProgress>(messages).empty());

  const auto data = subtitles::load_subtitle_file(bundle);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->segments.size(), *outcome);
  EXPECT_EQ(data->meta.model, "base");
  EXPECT_EQ(data->meta.language, "auto");
  EXPECT_EQ(data->meta.prompt, std::optional<std::string>("  Marvokel  "));
  const double length = audio_seconds(bundle / "mic.m4a");
  ASSERT_GT(length, 1.0);
  for (const auto& segment : data->segments) {
    EXPECT_LE(0.0, segment.start);
    EXPECT_LE(segment.start, segment.end);
    EXPECT_LE(segment.end, length + 0.05);
    if (!segment.words) continue;
    for (const auto& word : *segment.words) {
      EXPECT_LE(segment.start, word.start);
      EXPECT_LT(word.start, word.end);
      EXPECT_LE(word.end, segment.end);
    }
  }
  // Nothing of the run is left in the bundle.
  EXPECT_FALSE(fs::exists(bundle / "temp_transcribe.wav"));
  EXPECT_FALSE(fs::exists(bundle / "temp_transcribe.json"));
}

// A stand-in transcriber: a shell script that records its arguments, reports
// progress and answers as `body` says.
fs::path scripted_transcriber(const TempTree& tree, const std::string& body) {
  const fs::path script = tree / "whisper";
  write_text(script,
             "#!/bin/sh\n"
             "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/calls\"\n"
             "echo -- >> \"$(dirname \"$0\")/calls\"\n"
             "all=\"$*\"\n"
             "out=''\n"
             "while [ $# -gt 0 ]; do [ \"$1\" = -of ] && out=\"$2\"; shift; done\n" +
                 body,
             true);
  return script;
}

TEST_F(TranscribeRecording, FailuresOfTheTranscriberEndTheJobWithTheirText) {
  const fs::path bundle = speech_bundle(tree, "one two three");
  fs::create_directories(models_dir());
  write_text(model_file_path("small"), "model");
  write_text(bundle / "subtitle.json", R"({"segments":[{"start":0,"end":1,"text":"old"}]})");

  struct Case {
    const char* name;
    std::string script;
    std::string error;
    int runs;
  };
  const std::string transcript = R"({"transcription":[{"offsets":{"from":0,"to":900},"text":"new"}]})";
  const Case cases[] = {
      {"a plain failure keeps the output's case and trims it",
       "echo '  Failed To Load Model  ' >&2\nexit 3\n", "Whisper failed: Failed To Load Model", 1},
      {"a refused DTW option runs once more without it",
       "case \"$all\" in *-dtw*) echo 'error: Unknown DTW preset' >&2; exit 1;; esac\n"
       "echo 'progress = 50%' >&2\necho '" + transcript + "' > \"$out.json\"\n",
       "", 2},
      {"the second run's failure is final", "echo 'dtw: unsupported' >&2\nexit 1\n",
       "Whisper failed: dtw: unsupported", 2},
      {"a long log shows only its last lines, without progress reports",
       "i=0\nwhile [ $i -lt 60 ]; do echo \"whisper_model_load: tensor $i loaded\" >&2; i=$((i+1)); done\n"
       "printf 'whisper_init: failed to load model\\nwhisper_print_progress_callback: progress = 100%%\\n\\n"
       "  error: failed to initialize whisper context  \\n' >&2\nexit 2\n",
       "Whisper failed: whisper_model_load: tensor 59 loaded\nwhisper_init: failed to load model\n"
       "error: failed to initialize whisper context",
       1},
      {"no output file", "exit 0\n", "Whisper produced no transcript", 1},
      {"no speech", "echo '{\"transcription\":[]}' > \"$out.json\"\n", "No speech was found in this recording", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tree / "calls");
    ScopedEnv program(std::string(kWhisperPathEnv), scripted_transcriber(tree, c.script).string());
    const auto messages = run_job("small", bundle);
    const auto outcome = outcome_of(messages);
    const auto calls = files::read_file(tree / "calls");
    ASSERT_TRUE(calls.has_value());
    std::size_t runs = 0;
    for (std::size_t at = 0; (at = calls->find("\n--\n", at)) != std::string::npos; ++at) ++runs;
    EXPECT_EQ(static_cast<int>(runs), c.runs);
    EXPECT_FALSE(fs::exists(bundle / "temp_transcribe.wav"));
    if (c.error.empty()) {
      ASSERT_TRUE(outcome.has_value()) << outcome.error();
      EXPECT_EQ(*outcome, 1u);
      // The retry dropped "-dtw small" and asked for the plain JSON.
      const std::string second = calls->substr(calls->find("\n--\n") + 4);
      EXPECT_EQ(second.find("-dtw"), std::string::npos);
      EXPECT_NE(second.find("\n-oj\n"), std::string::npos);
      EXPECT_EQ(second.find("-ojf"), std::string::npos);
      const auto progress = percents<TranscribeProgress>(messages);
      EXPECT_EQ(progress, (std::vector<int>{5, 15, 55, 95, 100}));
      EXPECT_EQ(subtitles::load_subtitle_file(bundle)->segments.at(0).text, "new");
      write_text(bundle / "subtitle.json", R"({"segments":[{"start":0,"end":1,"text":"old"}]})");
    } else {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error(), c.error);
      // A failed run leaves the subtitles the recording had.
      EXPECT_EQ(subtitles::load_subtitle_file(bundle)->segments.at(0).text, "old");
    }
  }
}

TEST_F(TranscribeRecording, AudioComesFromTheMicrophoneElseTheSystemTrack) {
  const fs::path bundle = tree / "Quiet.marvokel";
  fs::create_directories(bundle);
  fs::create_directories(models_dir());
  write_text(model_file_path("base"), "model");
  const fs::path script = scripted_transcriber(tree, "exit 0\n");

  ScopedEnv program(std::string(kWhisperPathEnv), script.string());
  EXPECT_EQ(outcome_of(run_job("tiny", bundle)).error(), "Audio file not found");
  // A broken microphone track falls back to the system audio.
  write_text(bundle / "mic.m4a", "not audio");
  ASSERT_TRUE(test::make_media(bundle / "system.m4a", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2 -c:a aac"));
  EXPECT_EQ(outcome_of(run_job("tiny", bundle)).error(), "Whisper produced no transcript");
  EXPECT_FALSE(fs::exists(bundle / "temp_transcribe.wav"));
}

TEST(WhisperLookup, OverrideThenBundledThenPath) {
  TempTree tree;
  tree.add({"app/bin/marvokel-app", "app/bin/binaries/whisper/whisper", "onpath/whisper", "override"});
  fs::permissions(tree / "onpath/whisper", fs::perms::owner_all);
  const resources::LookupContext bundled{tree / "app/bin/marvokel-app", std::nullopt};
  const resources::LookupContext bare{tree / "elsewhere/bin/marvokel-app", std::nullopt};

  struct Case {
    const char* name;
    std::optional<std::string> override_path;
    const resources::LookupContext* context;
    fs::path want;
  };
  const Case cases[] = {
      {"an existing override wins", (tree / "override").string(), &bundled, tree / "override"},
      {"a missing override is passed over", (tree / "gone").string(), &bundled,
       tree / "app/bin/binaries/whisper/whisper"},
      {"the bundled program", std::nullopt, &bundled, tree / "app/bin/binaries/whisper/whisper"},
      {"then the program on PATH", std::nullopt, &bare, tree / "onpath/whisper"},
  };
  ScopedEnv path("PATH", (tree / "onpath").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv program(std::string(kWhisperPathEnv), c.override_path);
    EXPECT_EQ(whisper_binary_path(*c.context), c.want);
  }
  // Nothing found: the bare name, which the start of a transcription refuses.
  ScopedEnv empty_path("PATH", (tree / "empty").string());
  ScopedEnv no_override(std::string(kWhisperPathEnv), std::nullopt);
  EXPECT_EQ(whisper_binary_path(bare), fs::path("whisper"));
}

// ---- model downloads ----

class ModelDownload : public TranscribeRecording {
 protected:
  std::string model_bytes = std::string(300'000, 'm') + "end";
  fs::path served = tree / "served.bin";
  void SetUp() override { write_text(served, model_bytes); }

  std::vector<TranscriptionMessage> download(const test::HttpRecorder& server, const fs::path& target,
                                             const std::optional<ModelChecksum>& expected,
                                             std::expected<void, std::string>& result) {
    auto [sender, receiver] = thread::make_channel<TranscriptionMessage>(0);
    result = download_model(server.base_url() + "/ggml-base.bin", target, expected, sender);
    sender.reset();
    std::vector<TranscriptionMessage> messages;
    while (auto m = receiver.recv()) messages.push_back(std::move(*m));
    return messages;
  }
};

TEST_F(ModelDownload, AWholeVerifiedDownloadIsRenamedIntoPlace) {
  test::HttpRecorder server({.body_file = served.string()});
  const fs::path target = tree / "models/ggml-base.bin";
  fs::create_directories(target.parent_path());
  std::expected<void, std::string> result;
  const auto messages = download(server, target, ModelChecksum{model_bytes.size(), sha1_hex(model_bytes)}, result);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(files::read_file(target).value_or(""), model_bytes);
  EXPECT_FALSE(fs::exists(tree / "models/ggml-base.bin.part"));

  const auto request = server.next_request();
  EXPECT_EQ(request["path"], "/ggml-base.bin");
  EXPECT_EQ(test::HttpRecorder::header(request, "User-Agent"), std::optional<std::string>("Marvokel"));
  const auto progress = percents<DownloadProgress>(messages);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_NE(progress.front(), 0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end() - 1), progress.end() - 1) << "a percent sent twice";
}

TEST_F(ModelDownload, BadDownloadsLeaveNoModelAndSayWhy) {
  struct Case {
    const char* name;
    test::HttpRecorder::Options server;
    std::optional<ModelChecksum> expected;
    std::string error_start;
    bool part_left;
  };
  const std::string good_sha1 = sha1_hex(model_bytes);
  const Case cases[] = {
      {"not found", {.status = 404, .body = "nope"}, std::nullopt,
       "the model could not be downloaded: 404 Not Found. Put ggml-base.bin in the models folder " + (tree / "models").string() + " yourself, then try again", false},
      {"server error", {.status = 503}, std::nullopt, "the model could not be downloaded: 503 Service Unavailable. Put ggml-base.bin",
       false},
      {"cut short", {.body_file = served.string(), .content_length = std::to_string(model_bytes.size() + 5000)},
       ModelChecksum{model_bytes.size() + 5000, good_sha1}, "the model could not be downloaded: ", true},
      {"wrong checksum", {.body_file = served.string()}, ModelChecksum{model_bytes.size(), std::string(40, '0')},
       "the model could not be downloaded: its SHA-1 checksum " + good_sha1 + " is not the published", false},
      {"wrong size", {.body_file = served.string()}, ModelChecksum{model_bytes.size() + 1, good_sha1},
       "the model could not be downloaded: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HttpRecorder server(c.server);
    const fs::path target = tree / "models/ggml-base.bin";
    fs::create_directories(target.parent_path());
    std::expected<void, std::string> result;
    const auto messages = download(server, target, c.expected, result);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << result.error();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(fs::exists(tree / "models/ggml-base.bin.part"), c.part_left);
    fs::remove(tree / "models/ggml-base.bin.part");
  }
}

TEST_F(ModelDownload, TheJobDownloadsFromTheSetAddressAndChecksThePublishedTable) {
  // The served file is not the published model: the job must refuse it.
  test::HttpRecorder server({.body_file = served.string()});
  ScopedEnv address(std::string(kModelUrlEnv), server.base_url() + "/models/");
  const fs::path bundle = tree / "Talk.marvokel";
  fs::create_directories(bundle);
  const auto messages = run_job("small", bundle);
  const auto outcome = outcome_of(messages);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(outcome.error().starts_with("the model could not be downloaded: ")) << outcome.error();
  EXPECT_EQ(server.next_request()["path"], "/models/ggml-small.bin");
  EXPECT_TRUE(fs::is_directory(models_dir()));
  EXPECT_FALSE(fs::exists(model_file_path("small")));
  EXPECT_FALSE(fs::exists(models_dir() / "ggml-small.bin.part"));
  EXPECT_TRUE(percents<TranscribeProgress>(messages).empty());
}

}  // namespace
}  // namespace marvokel::transcription
