#include "app/video/subtitles/SubtitleData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::subtitles {
namespace {

SubtitleData sample() {
  SubtitleData data;
  SubtitleSegment first{0.5, 2.25, "Hello there", std::vector<SubtitleWord>{{"Hello", 0.5, 1}, {"there", 1.2, 2.25}}};
  SubtitleSegment second{3, 4, "no words", std::nullopt};
  SubtitleSegment third{5, 6, "empty words", std::vector<SubtitleWord>{}};
  data.segments = {first, second, third};
  data.meta = {"2026-12-16T17:00:00+00:00", "auto", "base.en", std::string("names: Ada")};
  return data;
}

TEST(SubtitleData, WritesKeysInFileOrderWithTwoSpaceIndent) {
  SubtitleData data;
  data.segments.push_back({1, 2.5, "Hi \"you\"", std::vector<SubtitleWord>{{"Hi", 1, 1.5}}});
  data.segments.push_back({3, 4, "plain", std::nullopt});
  data.segments.push_back({5, 6, "empty", std::vector<SubtitleWord>{}});
  data.meta = {"2026-01-01T00:00:00+00:00", "auto", "tiny", std::nullopt};
  const auto text = subtitle_data_to_json(data);
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, R"({
  "segments": [
    {
      "start": 1.0,
      "end": 2.5,
      "text": "Hi \"you\"",
      "words": [
        {
          "text": "Hi",
          "start": 1.0,
          "end": 1.5
        }
      ]
    },
    {
      "start": 3.0,
      "end": 4.0,
      "text": "plain"
    },
    {
      "start": 5.0,
      "end": 6.0,
      "text": "empty",
      "words": []
    }
  ],
  "meta": {
    "generatedAt": "2026-01-01T00:00:00+00:00",
    "language": "auto",
    "model": "tiny"
  }
})");
}

TEST(SubtitleData, RoundTripKeepsEveryFieldAndPresence) {
  const SubtitleData data = sample();
  const auto text = subtitle_data_to_json(data);
  ASSERT_TRUE(text.has_value());
  const auto back = transcription::parse_subtitle_data(*text);  // the transcription module's name
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, data);
  // "prompt" comes after "model".
  EXPECT_LT(text->find("\"model\""), text->find("\"prompt\""));
  // Shortest round-trip digits.
  SubtitleData precise;
  precise.segments.push_back({0.1 + 0.2, 1.0 / 3.0, "x", std::nullopt});
  EXPECT_EQ(*parse_subtitle_data(*subtitle_data_to_json(precise)), precise);
}

TEST(SubtitleData, ReadsDefaultsAndAbsentValues) {
  const auto empty = parse_subtitle_data("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->segments.empty());
  EXPECT_EQ(empty->meta, SubtitleMeta{});

  const auto text_only = parse_subtitle_data(R"({"segments": [{"text": "only"}]})");
  ASSERT_TRUE(text_only.has_value());
  ASSERT_EQ(text_only->segments.size(), 1u);
  EXPECT_EQ(text_only->segments[0], (SubtitleSegment{0, 0, "only", std::nullopt}));
  const auto written = subtitle_data_to_json(*text_only);
  EXPECT_NE(written->find("\"start\": 0.0,\n      \"end\": 0.0,\n      \"text\": \"only\"\n"), std::string::npos)
      << *written;
  EXPECT_EQ(written->find("words"), std::string::npos);

  const auto nulls = parse_subtitle_data(
      R"({"segments": [{"start": 1, "end": 2e0, "text": "a", "words": null, "extra": [1, {"x": 2}]}],
          "meta": {"model": "m", "prompt": null}, "other": true})");
  ASSERT_TRUE(nulls.has_value()) << nulls.error();
  EXPECT_FALSE(nulls->segments[0].words.has_value());
  EXPECT_EQ(nulls->segments[0].end, 2);
  EXPECT_EQ(nulls->meta.model, "m");
  EXPECT_FALSE(nulls->meta.prompt.has_value());

  const auto empty_words = parse_subtitle_data(R"({"segments": [{"words": []}]})");
  ASSERT_TRUE(empty_words.has_value());
  ASSERT_TRUE(empty_words->segments[0].words.has_value());
  EXPECT_TRUE(empty_words->segments[0].words->empty());
}

TEST(SubtitleData, RejectsMalformedInput) {
  const char* bad[] = {
      R"({"segments": [{"start": 1, "start": 2}]})",  // a key twice
      R"({"segments": [{"start": "1"}]})",            // wrong type
      R"({"segments": {}})",
      R"({"meta": {"language": 3}})",
      R"({"segments": [{"words": [{"text": 1}]}]})",
      R"({"meta": {"prompt": false}})",
      R"({} x)",  // trailing text
      R"([1, 2, 3])",
      "",
      "{",
      "null",
  };
  for (const char* text : bad) {
    const auto read = parse_subtitle_data(text);
    EXPECT_FALSE(read.has_value()) << text;
    if (!read) {
      EXPECT_FALSE(read.error().empty());
    }
  }
}

TEST(SubtitleData, NonFiniteTimesAreAWriteError) {
  SubtitleData data;
  data.segments.push_back({std::numeric_limits<double>::infinity(), 1, "x", std::nullopt});
  EXPECT_FALSE(subtitle_data_to_json(data).has_value());
}

TEST(SubtitleData, LoadsTheRecordingsSubtitleFile) {
  test::AllowLoggedErrors expected_errors;
  test::TempTree tree;
  const auto bundle = tree / "clip.marvokel";
  std::filesystem::create_directories(bundle);
  const auto recording = bundle / "recording.mov";
  const auto path = bundle / "subtitle.json";

  {
    test::StderrCapture capture;
    EXPECT_FALSE(load_subtitle_file(recording).has_value());  // no file
    std::ofstream(path, std::ios::binary) << "{\"segments\": [{\"text\": \"\xff\xfe\"}]}";
    EXPECT_FALSE(load_subtitle_file(recording).has_value());  // not UTF-8
    EXPECT_EQ(capture.text(), "");
  }
  {
    test::StderrCapture capture;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "{\"segments\": [";
    EXPECT_FALSE(load_subtitle_file(recording).has_value());
    const std::string log = capture.text();
    EXPECT_EQ(log.rfind("[video] failed to parse " + path.string() + ": ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  }
  {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *subtitle_data_to_json(sample());
    const auto loaded = load_subtitle_file(recording);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, sample());
  }
  // A plain movie keeps its subtitles beside it.
  std::ofstream(tree / "movie.subtitle.json") << "{}";
  EXPECT_TRUE(load_subtitle_file(tree / "movie.mov").has_value());
}

TEST(SubtitleData, SrtTimestamps) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"00:01:02,500", 62.5},
      {"01:00:00,000", 3600},
      {"  00:00:03,250\n", 3.25},
      {"00:00:01,5", 1.005},  // milliseconds as written
      {"00:00:01", std::nullopt},
      {"00:01,000", std::nullopt},
      {"00:00:00:01,000", std::nullopt},
      {"00:00:01.500", std::nullopt},
      {"aa:00:01,000", std::nullopt},
      {"00:00:01,", std::nullopt},
      {"00: 00:01,000", std::nullopt},
      {"00:00:01,500,1", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parse_srt_timestamp(c.text);
    ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.text;
    if (c.seconds) {
      EXPECT_NEAR(*got, *c.seconds, 1e-12) << c.text;
    }
  }
}

}  // namespace
}  // namespace marvokel::subtitles
