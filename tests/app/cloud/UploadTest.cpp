#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cloud/upload/Upload.h"
#include "common/encoding/Base64.h"
#include "common/files/FileIo.h"
#include "common/files/WritesInProgress.h"
#include "app/system/Http.h"
#include "app/util/file_naming/FileNaming.h"
#include "support/HttpRecorder.h"
#include "support/S3Server.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::upload {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using test::HttpRecorder;
namespace fs = std::filesystem;

constexpr const char* kSecret = "s3cr3t-Key/with+Stuff";
constexpr const char* kToken = "Bearer tok-123-secret";

// 2024-01-02 03:04:05 UTC and 6 ns.
std::chrono::system_clock::time_point fixed_time() {
  using namespace std::chrono;
  return sys_days(year(2024) / 1 / 2) + hours(3) + minutes(4) + seconds(5) + nanoseconds(6);
}

UploadEnvironment fixed_clock() { return {.now = fixed_time}; }

std::string body_of(const json::Json& request) {
  const auto bytes = encoding::base64_decode(request.at("body").get<std::string>());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<bad base64>");
}

config::CloudConfig s3_config(const std::string& endpoint) {
  config::CloudConfig cloud;
  cloud.enabled = true;
  cloud.active_provider = "s3";
  cloud.s3.endpoint = endpoint;
  cloud.s3.bucket = "bucket-name";
  cloud.s3.access_key_id = " AKID ";
  cloud.s3.secret_access_key = std::string(" ") + kSecret + "\n";
  cloud.s3.path_prefix = "shots/";
  return cloud;
}

config::CloudConfig rest_config(const std::string& url) {
  config::CloudConfig cloud;
  cloud.enabled = true;
  cloud.active_provider = "rest";
  cloud.rest.url = url;
  cloud.rest.headers = {{" Authorization ", kToken}, {"  ", "dropped"}, {"X-Extra", "a  b"}};
  cloud.rest.file_field_name = " upload ";
  cloud.rest.response_url_path = "data.files[0].url";
  return cloud;
}

// A local port with nothing listening on it.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class Upload : public ::testing::Test {
  test::DirectLocalRequests direct_;
};

TEST_F(Upload, S3PutIsSignedPathStyleAndReturnsAWorkingUrl) {
  HttpRecorder server({.status = 200, .s3_secret = kSecret});
  test::TempTree tree;
  const auto file = tree / "My shot (1).png";
  const std::string bytes("\x89PNG\r\n\x1a\n\0data", 13);
  ASSERT_TRUE(files::write_new_file(file, bytes));

  // http and a trailing slash: the request keeps http, the slash goes.
  const auto url = upload_if_enabled(s3_config(server.base_url() + "/"), file, fixed_clock());
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "http://" + server.host() + "/bucket-name/shots/My%20shot%20%281%29.png");

  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "PUT");
  EXPECT_EQ(request.at("path"), "/bucket-name/shots/My%20shot%20%281%29.png");
  EXPECT_EQ(body_of(request), bytes);
  EXPECT_EQ(HttpRecorder::header(request, "Host"), server.host());
  EXPECT_EQ(HttpRecorder::header(request, "content-type"), "image/png");
  EXPECT_EQ(HttpRecorder::header(request, "x-amz-acl"), "public-read");
  EXPECT_EQ(HttpRecorder::header(request, "x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
  EXPECT_EQ(HttpRecorder::header(request, "x-amz-date"), "20240102T030405Z");
  EXPECT_EQ(HttpRecorder::header(request, "Expect"), std::nullopt);
  const auto authorization = HttpRecorder::header(request, "authorization").value_or("");
  EXPECT_THAT(authorization, StartsWith("AWS4-HMAC-SHA256 Credential=AKID/20240102/auto/s3/aws4_request, "
                                       "SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date, "));
  // Checked by the server from the request as it arrived, with the trimmed secret.
  EXPECT_EQ(request.at("sigv4").at("valid"), true) << request.dump();
}

// Against a real S3 server over plain http: a capture named by the default
// pattern (blanks in it) comes back as a link that fetches the same bytes.
TEST_F(Upload, TheS3LinkOfADefaultNamedCaptureFetchesItsBytes) {
  test::TempTree tree;
  fs::create_directories(tree / "store");
  test::S3Server server((tree / "store").string(), "marvokel-shots");
  const std::string name = file_naming::default_screenshot_name("png");
  ASSERT_NE(name.find(' '), std::string::npos) << name;
  const auto file = tree / name;
  std::string bytes("\x89PNG\r\n\x1a\n\0", 9);
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 31 % 256));
  ASSERT_TRUE(files::write_new_file(file, bytes));

  config::CloudConfig cloud;
  cloud.enabled = true;
  cloud.active_provider = "s3";
  cloud.s3.endpoint = server.base_url();
  cloud.s3.region = "us-east-1";
  cloud.s3.bucket = "marvokel-shots";
  cloud.s3.access_key_id = test::S3Server::kAccessKey;
  cloud.s3.secret_access_key = test::S3Server::kSecret;
  cloud.s3.path_prefix = "shots (2024)/";
  const auto url = upload_if_enabled(cloud, file);
  ASSERT_TRUE(url) << url.error();
  EXPECT_THAT(*url, StartsWith(server.base_url() + "/marvokel-shots/"));

  http::Request fetch;
  fetch.method = "GET";
  fetch.url = *url;
  fetch.timeout = std::chrono::seconds(30);
  const auto fetched = http::send(fetch);
  ASSERT_TRUE(fetched) << fetched.error() << " for " << *url;
  EXPECT_EQ(fetched->status, 200) << *url;
  EXPECT_EQ(fetched->body, bytes) << *url;
}

// The preview's upload of a capture that is still being saved waits for the
// save and sends the whole file; a save that does not end in time is refused.
TEST_F(Upload, ACaptureBeingSavedIsUploadedWholeOrNotAtAll) {
  using namespace std::chrono_literals;
  HttpRecorder server({.status = 200, .s3_secret = kSecret});
  test::TempTree tree;
  const auto file = tree / "shot.png";
  std::string whole(20000, 'w');
  whole.replace(0, 8, "\x89PNG\r\n\x1a\n");
  std::optional<files::WriteInProgress> saving(std::in_place, file);
  ASSERT_TRUE(files::write_new_file(file, whole.substr(0, 1000)));  // the save has begun

  auto upload = std::async(std::launch::async, [&] { return upload_if_enabled(s3_config(server.base_url()), file); });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (files::waiting_for_writes(file) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(files::waiting_for_writes(file), 1u) << "the upload did not wait for the save";
  {
    std::ofstream(file, std::ios::binary | std::ios::app) << whole.substr(1000);
  }
  saving.reset();
  const auto url = upload.get();
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(body_of(server.next_request()), whole);

  const files::WriteInProgress stuck(tree / "." / "shot.png");  // another spelling of the same file
  auto impatient = fixed_clock();
  impatient.write_wait = 50ms;
  const auto refused = upload_if_enabled(s3_config("http://127.0.0.1:" + std::to_string(closed_port())), file, impatient);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the capture is still being saved; try again once it is done");
}

TEST_F(Upload, S3CustomDomainAndContentTypeFromTheName) {
  HttpRecorder server({.status = 204, .s3_secret = kSecret});
  auto cloud = s3_config(server.base_url());
  cloud.s3.region = " eu-west-1 ";
  cloud.s3.custom_domain = "https://cdn.example.com/";
  const auto url = upload_capture(cloud, "/somewhere/clip.MP4", "video", fixed_clock());
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "https://cdn.example.com/shots/clip.MP4");
  const auto request = server.next_request();
  EXPECT_EQ(HttpRecorder::header(request, "content-type"), "video/mp4");
  EXPECT_EQ(request.at("sigv4").at("region"), "eu-west-1");
  EXPECT_EQ(request.at("sigv4").at("valid"), true);
}

TEST_F(Upload, RestPostsOneMultipartFileWithTheConfiguredFieldAndHeaders) {
  HttpRecorder server({.status = 201, .body = R"({"data":{"files":[{"url":"https://files.example/u/1.gif"}]}})"});
  const std::string bytes("GIF89a\0\x01", 8);
  const auto url = upload_capture(rest_config(server.base_url() + "/api/upload?x=1"), "/tmp/anim.gif", bytes,
                                  fixed_clock());
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "https://files.example/u/1.gif");

  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "POST");
  EXPECT_EQ(request.at("path"), "/api/upload?x=1");
  const std::string boundary = "----MarvokelBoundary000000000000000017a668b730013206";
  EXPECT_EQ(HttpRecorder::header(request, "Content-Type"), "multipart/form-data; boundary=" + boundary);
  EXPECT_EQ(HttpRecorder::header(request, "Authorization"), kToken);
  EXPECT_EQ(HttpRecorder::header(request, "X-Extra"), "a  b");
  EXPECT_EQ(body_of(request), "--" + boundary +
                                  "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"anim.gif\"\r\n"
                                  "Content-Type: image/gif\r\n\r\n" +
                                  bytes + "\r\n--" + boundary + "--\r\n");
  for (const auto& pair : request.at("headers")) EXPECT_NE(pair.at(1), "dropped");
}

TEST_F(Upload, RestPlainTextResponseAndDefaultFieldName) {
  HttpRecorder server({.status = 200, .body = "  https://files.example/p.png \n"});
  auto cloud = rest_config(server.base_url());
  cloud.rest.response_is_plain_text = true;
  cloud.rest.response_url_path = "";
  cloud.rest.file_field_name = "  ";
  const auto url = upload_capture(cloud, "", "x", fixed_clock());
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "https://files.example/p.png");
  EXPECT_THAT(body_of(server.next_request()), HasSubstr("name=\"file\"; filename=\"capture.png\"\r\nContent-Type: image/png"));
}

// Every failure comes back as the message; the credentials show in none of
// them and nothing is written to standard error.
TEST_F(Upload, FailuresAreMessagesWithoutSecrets) {
  test::StderrCapture stderr_capture;
  const std::string long_body = "denied:" + std::string(300, 'x');
  std::vector<std::string> messages;
  auto expect_failure = [&](const UploadResult& result, const std::string& expected_start) {
    ASSERT_FALSE(result) << "succeeded with " << *result;
    EXPECT_THAT(result.error(), StartsWith(expected_start));
    messages.push_back(result.error());
  };

  {
    HttpRecorder server({.status = 403, .body = long_body});
    const auto result = upload_capture(s3_config(server.base_url()), "a.png", "x");
    expect_failure(result, "S3 upload failed: 403 - denied:");
    EXPECT_EQ(result.error(), "S3 upload failed: 403 - " + long_body.substr(0, 200));
  }
  {
    HttpRecorder server({.status = 500, .body = long_body});
    const auto result = upload_capture(rest_config(server.base_url()), "a.png", "x");
    EXPECT_EQ(result, std::unexpected("Upload failed: 500 - " + long_body.substr(0, 200)));
  }
  {
    HttpRecorder server({.status = 302, .body = ""});
    expect_failure(upload_capture(rest_config(server.base_url()), "a.png", "x"), "Upload failed: 302 - ");
  }
  {
    HttpRecorder server({.status = 200, .body = "not json"});
    EXPECT_EQ(upload_capture(rest_config(server.base_url()), "a.png", "x"),
              std::unexpected("Response is not valid JSON"));
  }
  {
    HttpRecorder server({.status = 200, .body = R"({"data":{"files":[{"name":"n"}]}})"});
    EXPECT_EQ(upload_capture(rest_config(server.base_url()), "a.png", "x"),
              std::unexpected("URL not found at path \"data.files[0].url\" in response"));
  }
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port());
  expect_failure(upload_capture(s3_config(unreachable), "a.png", "x"), "S3 upload failed: ");
  expect_failure(upload_capture(rest_config(unreachable), "a.png", "x"), "upload failed: ");
  expect_failure(upload_capture(rest_config("ftp://127.0.0.1/x"), "a.png", "x"), "upload failed: ");

  for (const auto& message : messages) {
    EXPECT_THAT(message, Not(HasSubstr(kSecret)));
    EXPECT_THAT(message, Not(HasSubstr("tok-123")));
  }
  EXPECT_EQ(stderr_capture.text(), "");
}

TEST_F(Upload, TheTimeLimitEndsAnUnansweredRequest) {
  HttpRecorder server({.hang = true});
  const auto started = std::chrono::steady_clock::now();
  const auto result = upload_capture(rest_config(server.base_url()), "a.png", "x",
                                     {.timeout = std::chrono::milliseconds(300)});
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), StartsWith("upload failed: "));
  EXPECT_THAT(result.error(), HasSubstr("timed out"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(Upload, SettingsAndFileProblemsComeFirst) {
  test::TempTree tree;
  auto off = s3_config("https://s3.example.com");
  off.enabled = false;
  // Turned off: the message, and the (missing) file is never read.
  EXPECT_EQ(upload_if_enabled(off, tree / "missing.png"), std::unexpected("cloud upload is turned off in settings"));
  EXPECT_EQ(upload_capture(off, "a.png", "x"), std::unexpected("cloud upload is turned off in settings"));

  const auto on = s3_config("https://s3.example.com");
  EXPECT_EQ(upload_if_enabled(on, tree / "missing.png"), std::unexpected(std::string("No such file or directory")));

  auto s3 = on;
  s3.s3.bucket = " ";
  EXPECT_EQ(upload_capture(s3, "a.png", "x"), std::unexpected("the S3 bucket is not configured"));
  s3.s3.endpoint = "";
  EXPECT_EQ(upload_capture(s3, "a.png", "x"), std::unexpected("the S3 endpoint is not configured"));

  // Only "rest" is REST; any other provider text is S3, as for the settings'
  // "configured" check, so a provider the settings call ready is the one used.
  auto rest = on;
  rest.active_provider = "rest";
  rest.rest.url = " \t";
  EXPECT_EQ(upload_capture(rest, "a.png", "x"), std::unexpected("the upload URL is not configured"));
  for (const char* provider : {"", "S3", "minio"}) {
    auto other = s3;
    other.active_provider = provider;
    EXPECT_EQ(upload_capture(other, "a.png", "x"), std::unexpected("the S3 endpoint is not configured")) << provider;
  }
}

}  // namespace
}  // namespace marvokel::upload
