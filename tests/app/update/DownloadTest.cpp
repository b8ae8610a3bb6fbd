#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/update/Download.h"
#include "common/crypto/Sha512.h"
#include "common/encoding/Base64.h"
#include "support/HttpRecorder.h"
#include "support/TempTree.h"

namespace marvokel::update {
namespace {

using K = UpdateStatus::Kind;

std::string sha512_base64(std::string_view bytes) {
  crypto::Sha512Hasher hasher;
  hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return encoding::base64_encode(hasher.finish());
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A server in memory: one response, its body in fixed pieces.
struct FakeServer {
  long status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  std::size_t piece = 4;
  std::vector<std::string> statuses_seen{};  // Downloading progress written while the body ran

  StreamGet get(const std::shared_ptr<state::UpdateState>& state) {
    return [this, state](const http::Request&, const http::StreamSink& sink) -> std::expected<long, std::string> {
      if (!sink.on_head(status, headers)) return std::unexpected(std::string("the request was ended by its reader"));
      for (std::size_t at = 0; at < body.size(); at += piece) {
        if (!sink.on_body(std::string_view(body).substr(at, piece)))
          return std::unexpected(std::string("the request was ended by its reader"));
        const UpdateStatus now = state->status();
        if (now.kind == K::Downloading) statuses_seen.push_back(std::to_string(int(now.progress * 100 + 0.5f)));
      }
      return status;
    };
  }
};

struct DownloadFixture {
  test::TempTree temp;
  std::shared_ptr<state::UpdateState> state = std::make_shared<state::UpdateState>();
  int signals = 0;

  DownloadJob job(std::string_view body, std::string name = "Marvokel-1.0.8-x86_64-linux.tar.gz") {
    DownloadJob j;
    j.version = "1.0.8";
    j.installer_name = std::move(name);
    j.installer_url = "https://dl.test/a.tar.gz";
    j.sha512 = sha512_base64(body);
    j.state = state;
    j.progress_signal = [this] { ++signals; };
    return j;
  }
  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(temp.root())) out.push_back(entry.path().filename());
    return out;
  }
};

TEST(UpdateDownload, StreamsHashesAndMovesTheInstallerIntoPlace) {
  DownloadFixture f;
  FakeServer server{.headers = {{"Content-Length", "+20"}}, .body = "0123456789abcdefghij"};
  const auto result = download_installer(f.job(server.body), {f.temp.root(), server.get(f.state)});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, f.temp / "Marvokel-1.0.8-x86_64-linux.tar.gz");
  EXPECT_EQ(read(*result), server.body);
  EXPECT_EQ(f.files(), std::vector<std::filesystem::path>{"Marvokel-1.0.8-x86_64-linux.tar.gz"});
  EXPECT_EQ(server.statuses_seen, (std::vector<std::string>{"20", "40", "60", "80", "100"}));
  EXPECT_EQ(f.signals, 5);
}

TEST(UpdateDownload, ProgressNeedsAKnownSizeAndStopsAtTheWhole) {
  {
    DownloadFixture f;  // neither a length nor a stated size: no progress, still ready
    FakeServer server{.headers = {{"content-length", "n/a"}}, .body = "abcdefgh"};
    ASSERT_TRUE(download_installer(f.job(server.body), {f.temp.root(), server.get(f.state)}));
    EXPECT_TRUE(server.statuses_seen.empty());
    EXPECT_EQ(f.signals, 0);
  }
  {
    DownloadFixture f;  // a length smaller than the body: progress stays at 1
    FakeServer server{.headers = {{"content-length", "4"}}, .body = "abcdefghijkl"};
    ASSERT_TRUE(download_installer(f.job(server.body), {f.temp.root(), server.get(f.state)}));
    EXPECT_EQ(server.statuses_seen, (std::vector<std::string>{"100", "100", "100"}));
    EXPECT_EQ(f.signals, 1);
  }
}

TEST(UpdateDownload, AChecksumMismatchLeavesNothingNewBehind) {
  DownloadFixture f;
  f.temp.add({"Marvokel-1.0.8-x86_64-linux.tar.gz"});  // an earlier download stays
  const std::string earlier = read(f.temp / "Marvokel-1.0.8-x86_64-linux.tar.gz");
  FakeServer server{.body = "the archive"};
  auto job = f.job("the archivE");
  const auto result = download_installer(job, {f.temp.root(), server.get(f.state)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the downloaded installer does not match the published checksum");
  EXPECT_EQ(f.files(), std::vector<std::filesystem::path>{"Marvokel-1.0.8-x86_64-linux.tar.gz"});
  EXPECT_EQ(read(f.temp / "Marvokel-1.0.8-x86_64-linux.tar.gz"), earlier);

  auto spaced = f.job("the archive");
  spaced.sha512 += "  ";
  EXPECT_TRUE(download_installer(spaced, {f.temp.root(), server.get(f.state)}));
}

TEST(UpdateDownload, BadNamesAndErrorStatusesFailBeforeAnyFile) {
  for (const char* name : {"../evil.tar.gz", "a:b.tar.gz", "a\\b", "..", ".", ""}) {
    DownloadFixture f;
    FakeServer server{.body = "x"};
    const auto result = download_installer(f.job("x", name), {f.temp.root(), server.get(f.state)});
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), "the release asset has an invalid file name") << name;
    EXPECT_TRUE(f.files().empty()) << name;
  }
  DownloadFixture f;
  FakeServer server{.status = 404, .body = "not found"};
  const auto result = download_installer(f.job("x"), {f.temp.root(), server.get(f.state)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "HTTP status 404 for https://dl.test/a.tar.gz");
  EXPECT_TRUE(f.files().empty());
}

TEST(UpdateDownload, OverRealHttp) {
  DownloadFixture f;
  test::HttpRecorder recorder({.status = 200, .body = "archive bytes over the wire"});
  auto job = f.job("archive bytes over the wire");
  job.installer_url = recorder.base_url() + "/download/a.tar.gz";
  const auto result = download_installer(
      job, {f.temp.root(), [](const http::Request& r, const http::StreamSink& s) { return http::stream(r, s); }});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read(*result), "archive bytes over the wire");
  const auto request = recorder.next_request();
  EXPECT_EQ(request["path"], "/download/a.tar.gz");
  EXPECT_EQ(test::HttpRecorder::header(request, "user-agent"), "Marvokel");
  EXPECT_EQ(f.state->status().progress, 1.0f);
}

TEST(UpdateDownload, ContentLengthValues) {
  EXPECT_EQ(http::parse_content_length("123"), 123u);
  EXPECT_EQ(http::parse_content_length("+7"), 7u);
  for (const char* bad : {"", "-1", "1 2", "0x10", "+", "99999999999999999999999", "12\x7f"})
    EXPECT_EQ(http::parse_content_length(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace marvokel::update
