#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "app/cloud/upload/Endpoint.h"
#include "app/cloud/upload/RestUpload.h"
#include "app/cloud/upload/S3Upload.h"
#include "app/cloud/upload/Upload.h"
#include "common/json/Json.h"

namespace marvokel::upload {
namespace {

TEST(UploadRules, ContentTypeAndFileNameFollowThePath) {
  struct Case {
    const char* path;
    const char* type;
    const char* name;
  };
  const Case cases[] = {
      {"/tmp/a.jpg", "image/jpeg", "a.jpg"},       {"/tmp/a.JPEG", "image/jpeg", "a.JPEG"},
      {"b.webp", "image/webp", "b.webp"},          {"c.Gif", "image/gif", "c.Gif"},
      {"/v/clip.mp4", "video/mp4", "clip.mp4"},    {"/v/clip.MOV", "video/quicktime", "clip.MOV"},
      {"/v/clip.webm", "video/webm", "clip.webm"}, {"/x/shot.png", "image/png", "shot.png"},
      {"/v/clip.MKV", "video/x-matroska", "clip.MKV"},
      {"/x/shot.tiff", "image/png", "shot.tiff"},  {"/x/noext", "image/png", "noext"},
      {"/x/archive.tar.gif", "image/gif", "archive.tar.gif"},
      {"/x/dir/", "image/png", "dir"},             {"", "image/png", "capture.png"},
      {"/", "image/png", "capture.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
    EXPECT_EQ(file_name_for(c.path), c.name) << c.path;
  }
}

TEST(UploadRules, RequireFieldNamesTheFirstBlankFieldInOrder) {
  config::S3ProviderConfig s3;
  s3.endpoint = "e";
  s3.bucket = "b";
  s3.access_key_id = "a";
  s3.secret_access_key = "s";
  EXPECT_FALSE(require_field(s3).has_value());
  auto with = [&](auto change) {
    auto copy = s3;
    change(copy);
    return require_field(copy).value_or("<none>");
  };
  EXPECT_EQ(with([](auto& c) { c.secret_access_key = ""; }), "secret key");
  EXPECT_EQ(with([](auto& c) { c.access_key_id = " \t"; }), "access key");
  EXPECT_EQ(with([](auto& c) { c.bucket = "  "; }), "bucket");
  EXPECT_EQ(with([](auto& c) { c.bucket = ""; c.endpoint = ""; }), "endpoint");
}

TEST(UploadRules, EndpointForms) {
  struct Case {
    const char* endpoint;
    const char* host;
    const char* base;
  };
  const Case cases[] = {
      {"https://s3.example.com", "s3.example.com", "https://s3.example.com"},
      {"http://minio.local:9000//", "minio.local:9000", "http://minio.local:9000"},
      {"s3.example.com/", "s3.example.com", "https://s3.example.com"},
      // Each scheme is removed once, https first.
      {"https://http://odd", "odd", "https://http://odd"},
      {"", "", "https://"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip_scheme(c.endpoint), c.host) << c.endpoint;
    EXPECT_EQ(normalize_endpoint(c.endpoint), c.base) << c.endpoint;
  }
}

TEST(UploadRules, ObjectKeyAndItsEncoding) {
  config::S3ProviderConfig s3;
  EXPECT_EQ(object_key(s3, "a.png"), "a.png");
  s3.path_prefix = "   ";
  EXPECT_EQ(object_key(s3, "a.png"), "a.png");
  s3.path_prefix = "shots/";
  EXPECT_EQ(object_key(s3, "a.png"), "shots/a.png");
  s3.path_prefix = "day-";  // no separator of its own
  EXPECT_EQ(object_key(s3, "a.png"), "day-a.png");

  EXPECT_EQ(encode_object_key("shots/My shot (1).png"), "shots/My%20shot%20%281%29.png");
  EXPECT_EQ(encode_object_key("a-b_c.d~e/F9"), "a-b_c.d~e/F9");
  EXPECT_EQ(encode_object_key("+&=?#%é"), "%2B%26%3D%3F%23%25%C3%A9");
}

TEST(UploadRules, PublicUrl) {
  struct Case {
    const char* endpoint;
    const char* bucket;
    const char* custom_domain;
    const char* expected;
  };
  const Case cases[] = {
      // The endpoint's own scheme; none written means https.
      {"http://s3.example.com/", "pics", "", "http://s3.example.com/pics/shots/My%20shot%20%281%29.png"},
      {"s3.example.com", "pics", "", "https://s3.example.com/pics/shots/My%20shot%20%281%29.png"},
      {"http://127.0.0.1:4568", "pics", "", "http://127.0.0.1:4568/pics/shots/My%20shot%20%281%29.png"},
      // The bucket named by whole host labels or a path segment is not repeated.
      {"https://pics.s3.example.com", "pics", "", "https://pics.s3.example.com/shots/My%20shot%20%281%29.png"},
      {"https://my.pics.example.com", "my.pics", "", "https://my.pics.example.com/shots/My%20shot%20%281%29.png"},
      {"https://s3.example.com/pics/", "pics", "", "https://s3.example.com/pics/shots/My%20shot%20%281%29.png"},
      // A bucket that is only part of a label or of the port is no match.
      {"https://epics.example.com", "pics", "", "https://epics.example.com/pics/shots/My%20shot%20%281%29.png"},
      {"https://s3.example.com", "s3", "", "https://s3.example.com/shots/My%20shot%20%281%29.png"},
      {"https://s3.example.com", "example", "", "https://s3.example.com/shots/My%20shot%20%281%29.png"},
      {"https://store.example.com:4568", "4568", "", "https://store.example.com:4568/4568/shots/My%20shot%20%281%29.png"},
      {"https://s3.example.com/picsx", "pics", "", "https://s3.example.com/picsx/pics/shots/My%20shot%20%281%29.png"},
      {"https://s3.example.com", "pics", "https://cdn.example.com//",
       "https://cdn.example.com/shots/My%20shot%20%281%29.png"},
      {"https://s3.example.com", "pics", "   ", "https://s3.example.com/pics/shots/My%20shot%20%281%29.png"},
  };
  for (const auto& c : cases) {
    config::S3ProviderConfig s3;
    s3.endpoint = c.endpoint;
    s3.bucket = c.bucket;
    s3.custom_domain = c.custom_domain;
    EXPECT_EQ(public_url(s3, "shots/My shot (1).png"), c.expected) << c.endpoint << " " << c.custom_domain;
  }
}

TEST(UploadRules, MultipartBoundaryAndBody) {
  using namespace std::chrono;
  EXPECT_EQ(multipart_boundary(system_clock::time_point(nanoseconds(0x1234abcdLL))),
            "----MarvokelBoundary000000000000000000000000" "1234abcd");
  EXPECT_EQ(multipart_boundary(system_clock::time_point(-seconds(5))),
            "----MarvokelBoundary00000000000000000000000000000000");
  EXPECT_EQ(multipart_body("B", "file", "My shot (1) é.png", "image/png", std::string_view("\0\x01", 2)),
            std::string("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"My shot (1) é.png\"\r\n"
                        "Content-Type: image/png\r\n\r\n") +
                std::string("\0\x01", 2) + "\r\n--B--\r\n");
  // A quote or a line break in a name would end the parameter or the header.
  EXPECT_EQ(multipart_body("B", "f\"x", "a \"b\"\r\nX-Injected: 1.png", "image/png", ""),
            "--B\r\nContent-Disposition: form-data; name=\"f%22x\"; filename=\"a %22b%22%0D%0AX-Injected: 1.png\"\r\n"
            "Content-Type: image/png\r\n\r\n\r\n--B--\r\n");
}

TEST(UploadRules, JsonPathWalk) {
  const auto doc = json::Json::parse(R"({"url":"top","data":{"files":[{"url":"first"},{"name":"n"}],"n":5},
                                        "list":["zero","one"]})");
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"url", "top"},
      {"data.files[0].url", "first"},
      {"data.files.0.url", "first"},
      {"data.files[+0].url", "first"},
      {".data..files[0]..url.", "first"},
      {"list[1]", "one"},
      {"data.files[1].url", std::nullopt},  // no such member
      {"data.files[2].url", std::nullopt},  // past the end
      {"data.files[-0].url", std::nullopt},
      {"data.files[+].url", std::nullopt},
      {"data.files[0x0].url", std::nullopt},
      {"data.files[ 0].url", std::nullopt},
      {"data.n.url", std::nullopt},  // into a number
      {"data.n", std::nullopt},      // not a string
      {"data", std::nullopt},
      {"", std::nullopt},  // the document itself is no string
  };
  for (const auto& c : cases) EXPECT_EQ(string_at_path(doc, c.path), c.expected) << c.path;
}

TEST(UploadRules, UrlFromResponse) {
  auto rest = [](bool plain_text, std::string path) {
    config::RestProviderConfig r;
    r.response_is_plain_text = plain_text;
    r.response_url_path = std::move(path);
    return r;
  };
  const auto plain = rest(true, "");
  const auto json_path = rest(false, "data.files[0].url");
  const auto no_path = rest(false, "");
  const auto blank_path = rest(false, " ");
  struct Case {
    const config::RestProviderConfig* rest;
    const char* body;
    UploadResult expected;
  };
  const Case cases[] = {
      {&plain, "  https://x.example/a.png \n", "https://x.example/a.png"},
      {&plain, " \r\n ", std::unexpected("Response body is empty")},
      {&json_path, R"( {"data":{"files":[{"url":" https://x/y "}]}} )", " https://x/y "},
      {&json_path, R"({"data":{"files":[]}})", std::unexpected("URL not found at path \"data.files[0].url\" in response")},
      {&json_path, "<html>oops</html>", std::unexpected("Response is not valid JSON")},
      {&json_path, "", std::unexpected("Response is not valid JSON")},
      {&no_path, R"({"url":"u"})", std::unexpected("Response URL path is not configured")},
      // Only an empty path is missing; a blank one is walked and finds nothing.
      {&blank_path, R"({"url":"u"})", std::unexpected("URL not found at path \" \" in response")},
  };
  for (const auto& c : cases) EXPECT_EQ(url_from_response(*c.rest, c.body), c.expected) << c.body;
}

}  // namespace
}  // namespace marvokel::upload
