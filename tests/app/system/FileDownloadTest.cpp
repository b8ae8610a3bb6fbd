#include "app/system/FileDownload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempTree.h"

namespace marvokel::http {
namespace {

// The installer's and the model's readers of content-length were one each;
// the one left reads what either read.
TEST(ContentLength, ValuesOfBothFormerReaders) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> length;
  };
  const Case cases[] = {
      {"123", 123u}, {"+7", 7u},           {" 42\t", 42u},        {"0", 0u},
      {"", std::nullopt},   {"-1", std::nullopt}, {"1 2", std::nullopt},  {"0x10", std::nullopt},
      {"+", std::nullopt},  {"++1", std::nullopt}, {"12\x7f", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_content_length(c.value), c.length) << c.value;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One answer: status, announced length, body; optionally the client fails
// after the body (a cut connection).
StreamGet answer(long status, std::optional<std::string> length, std::string body, bool cut = false) {
  return [=](const Request&, const StreamSink& sink) -> std::expected<long, std::string> {
    std::vector<std::pair<std::string, std::string>> headers;
    if (length) headers.emplace_back("Content-Length", *length);
    if (!sink.on_head(status, headers)) return std::unexpected(std::string("ended by the reader"));
    for (std::size_t at = 0; at < body.size(); at += 3)
      if (!sink.on_body(std::string_view(body).substr(at, 3)))
        return std::unexpected(std::string("ended by the reader"));
    if (cut) return std::unexpected(std::string("the connection was cut"));
    return status;
  };
}

TEST(FileDownload, WhatEachFailureLeavesBehind) {
  using Stage = DownloadFailure::Stage;
  using Leftover = FileDownload::Leftover;
  struct Case {
    const char* name;
    StreamGet get;
    bool require_announced_size;
    Leftover on_failure;
    std::optional<Stage> failure;  // none: the whole body arrives
    bool partial_left;
  };
  const Case cases[] = {
      {"whole", answer(200, "9", "123456789"), true, Leftover::remove, std::nullopt, true},
      {"refused before any file", answer(404, std::nullopt, "gone"), false, Leftover::keep, Stage::refused, false},
      {"cut, removed", answer(200, "20", "123456789", true), false, Leftover::remove, Stage::transport, false},
      {"cut, kept", answer(200, "20", "123456789", true), false, Leftover::keep, Stage::transport, true},
      {"short body checked", answer(200, "20", "123456789"), true, Leftover::keep, Stage::wrong_size, false},
      {"long body checked", answer(200, "4", "123456789"), true, Leftover::keep, Stage::wrong_size, false},
      {"size left to the caller", answer(200, "4", "123456789"), false, Leftover::remove, std::nullopt, true},
      {"no size announced", answer(200, std::nullopt, "123456789"), true, Leftover::remove, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree temp;
    const auto partial = temp / "model.bin.part";
    std::string seen;
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> progress;
    FileDownload download;
    download.get = c.get;
    download.require_announced_size = c.require_announced_size;
    download.on_failure = c.on_failure;
    download.on_head = [&](long status) -> std::expected<std::filesystem::path, std::string> {
      if (status != 200) return std::unexpected(std::to_string(status));
      return partial;
    };
    download.on_piece = [&](std::string_view piece) { seen += piece; };
    download.on_progress = [&](std::uint64_t received, std::optional<std::uint64_t> announced) {
      progress.emplace_back(received, announced);
    };
    auto file = download_to_file(download);
    if (c.failure) {
      ASSERT_FALSE(file);
      EXPECT_EQ(file.error().stage, *c.failure);
      EXPECT_EQ(std::filesystem::exists(partial), c.partial_left);
      continue;
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 9u);
    EXPECT_EQ(seen, "123456789");
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back().first, 9u);
    EXPECT_TRUE(std::filesystem::exists(partial));
    ASSERT_TRUE(file->commit(temp / "model.bin"));
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(read(temp / "model.bin"), "123456789");
  }
}

TEST(FileDownload, WrongSizeSaysHowMuchArrived) {
  test::TempTree temp;
  FileDownload download;
  download.get = answer(200, "20", "123456789");
  download.require_announced_size = true;
  download.on_head = [&](long) -> std::expected<std::filesystem::path, std::string> { return temp / "x.part"; };
  const auto file = download_to_file(download);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().received, 9u);
  EXPECT_EQ(file.error().announced, 20u);
}

TEST(FileDownload, ADroppedDownloadTakesItsFileAlong) {
  test::TempTree temp;
  FileDownload download;
  download.get = answer(200, std::nullopt, "abc");
  download.on_failure = FileDownload::Leftover::keep;
  download.on_head = [&](long) -> std::expected<std::filesystem::path, std::string> { return temp / "x.part"; };
  {
    auto file = download_to_file(download);
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::filesystem::exists(temp / "x.part"));
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "x.part"));
}

}  // namespace
}  // namespace marvokel::http
