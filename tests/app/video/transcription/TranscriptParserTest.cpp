// The pure parts of transcription: reading the transcriber's JSON (which it
// writes loosely), its timestamps and progress mentions, the command line
// and its retry, the audio conversion and the model table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/video/transcription/Transcription.h"

namespace marvokel::transcription {
namespace {

using subtitles::SubtitleSegment;
using subtitles::SubtitleWord;

TEST(TranscriptTimestamp, ReadsClockTextsAndRejectsOddOnes) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"00:00:01,500", 1.5},
      {"00:00:04.2", 4.2},  // the fraction is padded: 200 ms
      {"  01:02:03.004 ", 3723.004},
      {"00:00:07", 7.0},
      {"00:00:01.23456", 1.234},  // cut to milliseconds
      {"00:00:01.+5", 1.05},      // "+5" padded to "+50": 50 ms
      {"10:00:00,000", 36000.0},
      {"00:01", std::nullopt},
      {"00:00:00:01", std::nullopt},
      {"00:00:0x", std::nullopt},
      {"00:00:01,-50", std::nullopt},
      {"00::01", std::nullopt},
      {"", std::nullopt},
      {"4294967296:00:00", std::nullopt},  // not a 32-bit number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_transcript_timestamp(c.text);
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.seconds, 1e-9);
    }
  }
}

TEST(TranscriberProgress, FindsTheFirstValidMentionOfAChunk) {
  struct Case {
    const char* chunk;
    std::optional<std::uint8_t> percent;
  };
  const Case cases[] = {
      {"progress = 40%", 47},
      {"progress=7 %", 21},  // 15 + round(5.6)
      {"progress = 250%", 95},
      {"progress = 70000%", std::nullopt},
      {"progress = 10%\nprogress = 20%", 23},
      {"whisper_print_progress_callback: progress =  55%\n", 59},
      {"progress\n=\r\n\t 0%", 15},
      {"progress = %", std::nullopt},
      {"progress: 40%", std::nullopt},
      {"progress = 40\n%", std::nullopt},  // only blanks on the line before "%"
      {"progress = abc% then progress = 100%", 95},
      {"no mention at all", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    const auto found = find_progress_mention(c.chunk);
    ASSERT_EQ(found.has_value(), c.percent.has_value());
    if (found) {
      EXPECT_EQ(transcriber_percent(*found), *c.percent);
    }
  }
}

struct ParseCase {
  const char* name;
  std::string json;
  double audio_seconds;
  std::expected<std::vector<SubtitleSegment>, std::string> want;
};

std::vector<ParseCase> parse_cases() {
  const std::string no_speech = "No speech was found in this recording";
  return {
      {"offsets win over timestamps",
       R"({"transcription":[{"offsets":{"from":1500,"to":4200},"timestamps":{"from":"00:00:09,000","to":"00:00:10,000"},"text":" Hi "}]})",
       60,
       std::vector<SubtitleSegment>{{1.5, 4.2, "Hi", std::nullopt}}},
      {"timestamps only",
       R"({"transcription":[{"timestamps":{"from":"00:00:01,500","to":"00:00:04.2"},"text":"a"}]})", 60,
       std::vector<SubtitleSegment>{{1.5, 4.2, "a", std::nullopt}}},
      {"no times at all", R"({"transcription":[{"text":"b"}]})", 60,
       std::vector<SubtitleSegment>{{0, 0, "b", std::nullopt}}},
      {"unreadable timestamps fall back",
       R"({"transcription":[{"timestamps":{"from":"soon","to":"later"},"text":"c"}]})", 60,
       std::vector<SubtitleSegment>{{0, 0, "c", std::nullopt}}},
      {"raw control characters inside texts",
       "{\"transcription\":[{\"offsets\":{\"from\":0,\"to\":1000},\"text\":\"line\none\ttab\x01\"}]}", 60,
       std::vector<SubtitleSegment>{{0, 1, "line\none\ttab\x01", std::nullopt}}},
      {"invalid UTF-8 is replaced, not fatal",
       "{\"transcription\":[{\"offsets\":{\"from\":0,\"to\":1000},\"text\":\"caf\xc3\"}]}", 60,
       std::vector<SubtitleSegment>{{0, 1, "caf\xef\xbf\xbd", std::nullopt}}},
      {"a segment past the end of the audio is clamped to it",
       R"({"transcription":[{"offsets":{"from":2000,"to":30000},"text":"d"},{"offsets":{"from":9000,"to":9500},"text":"e"}]})",
       3.5,
       std::vector<SubtitleSegment>{{2, 3.5, "d", std::nullopt}, {3.5, 3.5, "e", std::nullopt}}},
      {"an end before the start becomes the start",
       R"({"transcription":[{"offsets":{"from":3000,"to":1000},"text":"f"}]})", 60,
       std::vector<SubtitleSegment>{{3, 3, "f", std::nullopt}}},
      {"negative times start at zero",
       R"({"transcription":[{"offsets":{"from":-500,"to":800},"text":"g"}]})", 60,
       std::vector<SubtitleSegment>{{0, 0.8, "g", std::nullopt}}},
      {"nan from the program's number printing",
       R"({"transcription":[{"offsets":{"from":0,"to":1000},"text":"h","tokens":[{"text":" h","offsets":{"from":0,"to":1000},"p":nan,"t_dtw":-nan}]}]})",
       60,
       std::vector<SubtitleSegment>{{0, 1, "h", std::vector<SubtitleWord>{{"h", 0, 1}}}}},
      {"segments without text are kept", R"({"transcription":[{},{"text":7}]})", 60,
       std::vector<SubtitleSegment>{{0, 0, "", std::nullopt}, {0, 0, "", std::nullopt}}},
      {"tokens join into words; markers, blanks and tokens outside the segment drop",
       R"({"transcription":[{"offsets":{"from":1000,"to":3000},"text":" Hello world","tokens":[
          {"text":"[_BEG_]","offsets":{"from":1000,"to":1000}},
          {"text":" Hel","offsets":{"from":1000,"to":1400}},
          {"text":"lo","offsets":{"from":1400,"to":1800}},
          {"text":"  ","offsets":{"from":1800,"to":1900}},
          {"text":" world","offsets":{"from":1900,"to":2600}},
          {"text":" late","offsets":{"from":3100,"to":3500}},
          {"text":7},
          {"text":"!","offsets":{"from":2600,"to":9000}},
          {"text":"[_TT_150]","offsets":{"from":3000,"to":3000}}]}]})",
       60,
       std::vector<SubtitleSegment>{
           {1, 3, "Hello world", std::vector<SubtitleWord>{{"Hello", 1, 1.8}, {"world!", 1.9, 3}}}}},
      {"a token without times takes the segment's",
       R"({"transcription":[{"offsets":{"from":1000,"to":2000},"text":"x","tokens":[{"text":"x"}]}]})", 60,
       std::vector<SubtitleSegment>{{1, 2, "x", std::vector<SubtitleWord>{{"x", 1, 2}}}}},
      {"only unusable tokens give no words",
       R"({"transcription":[{"offsets":{"from":0,"to":1000},"text":"y","tokens":[{"text":"[_EOT_]"}]}]})", 60,
       std::vector<SubtitleSegment>{{0, 1, "y", std::nullopt}}},
      {"empty transcription", R"({"transcription":[]})", 60, std::unexpected(no_speech)},
      {"no transcription key", R"({"result":{"language":"en"}})", 60, std::unexpected(no_speech)},
      {"transcription not an array", R"({"transcription":{}})", 60, std::unexpected(no_speech)},
      {"not an object", R"([1,2])", 60, std::unexpected(no_speech)},
  };
}

TEST(TranscriptSegments, ReadsTheProgramsOutputLeniently) {
  for (const ParseCase& c : parse_cases()) {
    SCOPED_TRACE(c.name);
    const auto got = transcript_segments(c.json, c.audio_seconds);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << (got ? std::string() : got.error());
    if (!got) {
      EXPECT_EQ(got.error(), c.want.error());
      continue;
    }
    ASSERT_EQ(got->size(), c.want->size());
    for (std::size_t i = 0; i < got->size(); ++i) {
      const SubtitleSegment& g = (*got)[i];
      const SubtitleSegment& w = (*c.want)[i];
      EXPECT_NEAR(g.start, w.start, 1e-9) << i;
      EXPECT_NEAR(g.end, w.end, 1e-9) << i;
      EXPECT_EQ(g.text, w.text) << i;
      ASSERT_EQ(g.words.has_value(), w.words.has_value()) << i;
      if (!g.words) continue;
      ASSERT_EQ(g.words->size(), w.words->size()) << i;
      for (std::size_t k = 0; k < g.words->size(); ++k) {
        EXPECT_EQ((*g.words)[k].text, (*w.words)[k].text);
        EXPECT_NEAR((*g.words)[k].start, (*w.words)[k].start, 1e-9);
        EXPECT_NEAR((*g.words)[k].end, (*w.words)[k].end, 1e-9);
      }
    }
  }
}

TEST(TranscriptSegments, BrokenJsonNamesTheParserError) {
  const auto got = transcript_segments(R"({"transcription":[{"text":"a"})", 10);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().starts_with("the transcript could not be parsed: ")) << got.error();
}

TEST(WhisperCommandLine, PromptAndRetryRules) {
  const auto args = whisper_arguments("tiny", "/m/ggml-base.bin", "/b/temp_transcribe.wav", "/b/temp_transcribe",
                                      "Names: Ada");
  const std::vector<std::string> want{"-m",   "/m/ggml-base.bin", "-f",  "/b/temp_transcribe.wav",
                                      "-ojf", "-of",              "/b/temp_transcribe",
                                      "-ml",  "60",               "-sow", "-nfa",
                                      "-dtw", "base",             "-pp",
                                      "--prompt", "Names: Ada"};
  EXPECT_EQ(args, want);
  // A blank prompt is not passed at all.
  const auto blank = whisper_arguments("small", "m", "w", "o", "   ");
  EXPECT_EQ(std::count(blank.begin(), blank.end(), std::string("--prompt")), 0);
  EXPECT_EQ(blank[12], "small");

  struct Case {
    const char* error_output;
    bool retries;
  };
  const Case cases[] = {
      {"error: unknown DTW preset 'base'", true},
      {"DTW is UNSUPPORTED with flash attention", true},
      {"dtw failed", false},
      {"unknown argument: -xyz", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_output);
    const auto retry = retry_without_dtw(args, c.error_output);
    ASSERT_EQ(retry.has_value(), c.retries);
    if (!retry) continue;
    const std::vector<std::string> second{"-m",   "/m/ggml-base.bin", "-f",  "/b/temp_transcribe.wav",
                                          "-oj",  "-of",              "/b/temp_transcribe",
                                          "-ml",  "60",               "-sow", "-nfa",
                                          "-pp",  "--prompt",         "Names: Ada"};
    EXPECT_EQ(*retry, second);
  }
}

TEST(WhisperModels, NamesMapToFilesAndPresets) {
  struct Case {
    const char* model;
    const char* file;
    const char* preset;
  };
  const Case cases[] = {{"base", "ggml-base.bin", "base"},
                        {"small", "ggml-small.bin", "small"},
                        {"medium", "ggml-medium.bin", "medium"},
                        {"Small", "ggml-base.bin", "base"},
                        {"", "ggml-base.bin", "base"},
                        {"large", "ggml-base.bin", "base"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(model_file_name(c.model), c.file);
    EXPECT_EQ(dtw_preset(c.model), c.preset);
    EXPECT_TRUE(published_checksum(model_file_name(c.model)).has_value());
  }
}

TEST(WhisperAudio, ResamplesEveryThirdFrameToMono) {
  std::vector<std::int16_t> stereo(48000 * 2);
  for (std::size_t f = 0; f < 48000; ++f) {
    stereo[2 * f] = static_cast<std::int16_t>(f % 30000);
    stereo[2 * f + 1] = static_cast<std::int16_t>(-(static_cast<int>(f % 30000)) + 1);
  }
  const auto out = resample_for_whisper(stereo);
  ASSERT_EQ(out.size(), 16000u);
  EXPECT_EQ(out[0], 0);     // (0 + 1) / 2 truncates to 0
  EXPECT_EQ(out[5], 0);     // frame 15: (15 - 14) / 2
  EXPECT_DOUBLE_EQ(mono_sample(stereo, 15), 0.5);

  const std::vector<std::int16_t> loud{32767, 32767, -32768, -32768, 100, -301};
  EXPECT_DOUBLE_EQ(mono_sample(loud, 2), -100.5);
  EXPECT_EQ(resample_for_whisper(loud), (std::vector<std::int16_t>{32767}));

  // One frame rounds to no sample at all.
  EXPECT_TRUE(resample_for_whisper(std::vector<std::int16_t>{5, 5}).empty());
  EXPECT_TRUE(resample_for_whisper(std::vector<std::int16_t>{5}).empty());
}

TEST(WhisperAudio, WavHeaderIsCanonical) {
  const std::vector<std::int16_t> samples{1, -2, 0x1234};
  const std::string wav = wav_file(samples);
  ASSERT_EQ(wav.size(), 44u + 6u);
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, wav.data() + at, 4);
    return v;
  };
  const auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, wav.data() + at, 2);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 42u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), 1u);
  EXPECT_EQ(u32(24), 16000u);
  EXPECT_EQ(u32(28), 32000u);
  EXPECT_EQ(u16(32), 2u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 6u);
  EXPECT_EQ(u16(44), 1u);
  EXPECT_EQ(u16(46), 0xFFFEu);
  EXPECT_EQ(u16(48), 0x1234u);
}

TEST(WhisperMetadata, GeneratedAtIsRfc3339InUtc) {
  using namespace std::chrono;
  const sys_seconds base{seconds{1700000000}};  // 2023-11-14T22:13:20Z
  EXPECT_EQ(rfc3339_utc(base), "2023-11-14T22:13:20+00:00");
  EXPECT_EQ(rfc3339_utc(base + milliseconds(5)), "2023-11-14T22:13:20.005+00:00");
  EXPECT_EQ(rfc3339_utc(base + microseconds(1500)), "2023-11-14T22:13:20.001500+00:00");
  EXPECT_EQ(rfc3339_utc(time_point_cast<system_clock::duration>(base) + nanoseconds(7)),
            "2023-11-14T22:13:20.000000007+00:00");
}

}  // namespace
}  // namespace marvokel::transcription
