#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/system/Http.h"
#include "common/crypto/Digest.h"
#include "common/encoding/Hex.h"
#include "support/HttpRecorder.h"
#include "support/ScopedEnv.h"

namespace marvokel::http {
namespace {

using test::HttpRecorder;

class Http : public ::testing::Test {
  test::DirectLocalRequests direct_;
};

TEST_F(Http, ErrorStatusesAreResponsesWithTheirBody) {
  HttpRecorder server({.status = 404, .body = "missing"});
  const auto response = send({.method = "GET", .url = server.base_url() + "/x"});
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, "missing");
}

TEST_F(Http, HeadSendsNoBodyAndReadsNone) {
  HttpRecorder server({.status = 200, .body = "ignored"});
  const auto response = send({.method = "HEAD", .url = server.base_url() + "/bucket"});
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "");
  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "HEAD");
  EXPECT_EQ(request.at("body_size"), 0);
}

// A body without a content type of the caller's goes out without one, and
// never with an Expect header, whatever its size.
TEST_F(Http, BodiesGoOutAsGivenWithoutCurlsOwnHeaders) {
  HttpRecorder server({.status = 200});
  const std::string body(2 * 1024 * 1024, 'z');
  const auto response = send({.method = "PUT", .url = server.base_url() + "/o", .headers = {{"X-Empty", ""}}, .body = body});
  ASSERT_TRUE(response) << response.error();
  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "PUT");
  EXPECT_EQ(request.at("body_size"), body.size());
  EXPECT_EQ(request.at("body_sha256"), encoding::hex_lower(crypto::sha256(crypto::bytes_of(body))));
  EXPECT_EQ(HttpRecorder::header(request, "Content-Type"), std::nullopt);
  EXPECT_EQ(HttpRecorder::header(request, "Expect"), std::nullopt);
  EXPECT_EQ(HttpRecorder::header(request, "X-Empty"), "");
  EXPECT_EQ(HttpRecorder::header(request, "User-Agent"), "Marvokel");
}

TEST_F(Http, RefusesOversizedAnswersAndOtherSchemes) {
  HttpRecorder server({.status = 200, .body = std::string(100, 'b')});
  const auto big = send({.url = server.base_url(), .max_response_bytes = 99});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "the response is larger than 99 bytes");
  const auto exact = send({.url = server.base_url(), .max_response_bytes = 100});
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->body.size(), 100u);

  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x"}) {
    const auto refused = send({.url = url});
    EXPECT_FALSE(refused) << url;
  }
}

TEST_F(Http, AServerThatCannotBeReachedIsSaidInWords) {
  test::ScopedEnv direct{"no_proxy", "*"};
  test::ScopedEnv direct_upper{"NO_PROXY", "*"};
  struct Case {
    const char* url;
    const char* error;
  };
  // A name under .invalid never resolves; nothing listens on port 1.
  for (const Case& c : {Case{"http://user@marvokel-test.invalid:8080/x?y",
                             "could not find the server marvokel-test.invalid: there is no network connection, or the "
                             "name is wrong"},
                        Case{"http://127.0.0.1:1/x", "could not connect to 127.0.0.1: the server cannot be reached or "
                                                     "refuses the connection"}}) {
    const auto failed = send({.url = c.url});
    ASSERT_FALSE(failed) << c.url;
    EXPECT_EQ(failed.error(), c.error) << c.url;
  }
}

}  // namespace
}  // namespace marvokel::http
