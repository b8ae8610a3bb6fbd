#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "app/update/ReleaseCheck.h"

namespace marvokel::update {
namespace {

using K = UpdateStatus::Kind;

TEST(ReleaseVersion, PartsAndComparison) {
  EXPECT_EQ(parse_version("1.2.0-beta.3"), (std::vector<std::uint64_t>{1, 2, 0, 0, 3}));
  EXPECT_EQ(parse_version("2.0"), (std::vector<std::uint64_t>{2, 0}));
  EXPECT_EQ(parse_version("1..x+99999999999999999999999"), (std::vector<std::uint64_t>{1, 0, 0, 0}));
  struct Case {
    const char* release;
    bool newer;
  };
  for (const Case& c : {Case{"1.0.7", false}, Case{"1.0.7.1", true}, Case{"1.0.8-beta", true},
                        Case{"1.0.7-rc1", false}, Case{"1.0.6", false}, Case{"V1.0.8", false}, Case{"2", true}})
    EXPECT_EQ(is_newer(c.release, "1.0.7"), c.newer) << c.release;
  EXPECT_TRUE(is_newer("1.0.10", "1.0.9"));
}

TEST(ReleaseNotes, HtmlBecomesPlainText) {
  EXPECT_EQ(release_notes_to_text("<p>Fixes</p><ul><li>One</li><li>Two &amp; three</li></ul>"),
            "Fixes\n\n- One\n\n- Two & three");
  EXPECT_EQ(release_notes_to_text("a&bogus;b &#0; c&nbsp;d &#x41;&#66;&mdash;"), "a&bogus;b &#0; c d AB\u2014");
  EXPECT_EQ(release_notes_to_text("before<script>alert('<p>')</script>after"), "beforeafter");
  EXPECT_EQ(release_notes_to_text("<STYLE>p{}</ style >x"), "x");
  EXPECT_EQ(release_notes_to_text("line one<br>  line   two\r\n\n\n\n\nthree"), "line one\nline two\n\nthree");
  EXPECT_EQ(release_notes_to_text("<script>never closed"), "never closed");
  EXPECT_EQ(release_notes_to_text("1 < 2 and a & b"), "1 < 2 and a & b");
  EXPECT_EQ(release_notes_to_text("<div> </div>\n<!-- c --> "), std::nullopt);
}

TEST(ReleaseManifest, ValuesLoseOnePairOfQuotes) {
  EXPECT_EQ(unquote_value(" 'abc' "), "abc");
  EXPECT_EQ(unquote_value("\"abc\""), "abc");
  EXPECT_EQ(unquote_value("'abc\""), "'abc\"");
  EXPECT_EQ(unquote_value("'"), "'");
}

// A feed served from memory: URL -> (status, body); every request is kept.
struct FakeFeed {
  std::map<std::string, std::pair<long, std::string>> answers;
  std::vector<http::Request> requests;

  HttpSend send() {
    return [this](const http::Request& request) -> std::expected<http::Response, std::string> {
      requests.push_back(request);
      const auto it = answers.find(request.url);
      if (it == answers.end()) return std::unexpected(std::string("Could not connect"));
      return http::Response{it->second.first, it->second.second};
    };
  }
};

const ReleaseFeed kFeed{"https://api.test"};
const std::string kLatest = "https://api.test/repos/Kestrawin/Marvokel/releases/latest";
const std::string kManifestUrl = "https://dl.test/latest-linux.yml";

std::string release_json(const std::string& tag, const std::string& assets, const std::string& body = "\"\"") {
  return fmt::format(R"({{"tag_name":"{}","assets":{},"body":{}}})", tag, assets, body);
}

std::string standard_assets() {
  return R"([{"name":"latest-linux.yml","browser_download_url":"https://dl.test/latest-linux.yml"},
             {"name":"Marvokel-1.0.8-x86_64-linux.tar.gz","browser_download_url":"https://dl.test/a.tar.gz","size":1234},
             {"name":"Other-x86_64-linux.tar.gz","browser_download_url":"https://dl.test/b.tar.gz"}])";
}

TEST(ReleaseCheck, AnAvailableReleaseCarriesItsInstallerChecksumAndNotes) {
  FakeFeed feed;
  feed.answers[kLatest] = {200, release_json("v1.0.8", standard_assets(), R"("<p>Fixes</p>")")};
  feed.answers[kManifestUrl] = {200,
                                "version: 1.0.8\nfiles:\n  - url: Marvokel-1.0.8-x86_64-linux.tar.gz\r\n"
                                "    sha512: 'listed=='\n    signature: \"c2ln\"\n"
                                "path: Marvokel-1.0.8-x86_64-linux.tar.gz\nsha512: toplevel==\n"};
  const UpdateStatus status = check_latest_release("1.0.7", kFeed, feed.send());
  ASSERT_EQ(status.kind, K::Available) << status.message;
  EXPECT_EQ(status.version, "1.0.8");
  EXPECT_EQ(status.installer_name, "Marvokel-1.0.8-x86_64-linux.tar.gz");
  EXPECT_EQ(status.installer_url, "https://dl.test/a.tar.gz");
  EXPECT_EQ(status.installer_size, 1234u);
  EXPECT_EQ(status.sha512, "listed==");
  EXPECT_EQ(status.signature, "c2ln");
  EXPECT_EQ(status.notes, "Fixes");
  ASSERT_EQ(feed.requests.size(), 2u);
  EXPECT_EQ(feed.requests[0].headers,
            (std::vector<std::pair<std::string, std::string>>{{"User-Agent", "Marvokel"},
                                                              {"Accept", "application/vnd.github+json"}}));
  EXPECT_EQ(feed.requests[1].headers, (std::vector<std::pair<std::string, std::string>>{{"User-Agent", "Marvokel"}}));
}

TEST(ReleaseCheck, EachFailureBecomesAStatus) {
  struct Case {
    const char* name;
    std::pair<long, std::string> latest;
    std::optional<std::string> manifest;
    K kind;
    std::string message;
  };
  const std::string installer_only =
      R"([{"name":"latest-linux.yml","browser_download_url":"https://dl.test/latest-linux.yml"},{"name":"notes.txt","browser_download_url":"x"}])";
  const std::vector<Case> cases = {
      {"not json", {200, "<html>"}, {}, K::Failed, ""},
      {"no tag", {200, R"({"assets":[]})"}, {}, K::Failed, "the latest release has no tag"},
      {"same version, no assets", {200, R"({"tag_name":"v1.0.7"})"}, {}, K::UpToDate, ""},
      {"rc of the same version", {200, release_json("1.0.7-rc1", "[]")}, {}, K::UpToDate, ""},
      {"newer, empty assets", {200, release_json("1.0.8", "[]")}, {}, K::Unavailable, ""},
      {"newer, assets not a list", {200, R"({"tag_name":"1.0.8","assets":{}})"}, {}, K::Unavailable, ""},
      {"no installer", {200, release_json("1.0.8", installer_only)}, {}, K::Failed,
       "release 1.0.8 has no installer for this platform"},
      {"no checksum", {200, release_json("1.0.8", standard_assets())}, "path: other.tar.gz\nsha512: x\n", K::Failed,
       "latest-linux.yml has no checksum for Marvokel-1.0.8-x86_64-linux.tar.gz"},
      {"error status", {404, "{}"}, {}, K::Failed, "HTTP status 404 for " + kLatest},
      {"manifest error status", {200, release_json("1.0.8", standard_assets())}, {}, K::Failed,
       "Could not connect"},
  };
  for (const Case& c : cases) {
    FakeFeed feed;
    feed.answers[kLatest] = c.latest;
    if (c.manifest) feed.answers[kManifestUrl] = {200, *c.manifest};
    const UpdateStatus status = check_latest_release("1.0.7", kFeed, feed.send());
    EXPECT_EQ(status.kind, c.kind) << c.name << ": " << status.message;
    if (!c.message.empty()) {
      EXPECT_EQ(status.message, c.message) << c.name;
    }
    if (c.kind == K::Failed) {
      EXPECT_FALSE(status.message.empty()) << c.name;
    }
  }
}

TEST(ReleaseCheck, NoConnectionIsAFailureWithTheClientsText) {
  FakeFeed feed;
  const UpdateStatus status = check_latest_release("1.0.7", kFeed, feed.send());
  EXPECT_EQ(status.kind, K::Failed);
  EXPECT_EQ(status.message, "Could not connect");
}

}  // namespace
}  // namespace marvokel::update
