#include "app/windows/settings/ConnectionTest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>

#include <fmt/format.h>

#include "app/cloud/sigv4/SigV4.h"
#include "app/cloud/upload/Endpoint.h"
#include "app/system/Http.h"
#include "app/util/JobPool.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::settings {
namespace {

std::string trimmed(std::string_view text) { return std::string(text::trim_unicode_whitespace(text)); }

std::optional<std::string> test_s3(const config::S3ProviderConfig& s3) {
  if (const auto missing = upload::require_field(s3)) return fmt::format("the S3 {} is not configured", *missing);
  const std::string path = "/" + s3.bucket;
  sigv4::SigningInput input;
  input.method = "HEAD";
  input.host = upload::strip_scheme(s3.endpoint);
  input.canonical_path = path;
  input.region = trimmed(s3.region);
  input.access_key_id = trimmed(s3.access_key_id);
  input.secret_access_key = trimmed(s3.secret_access_key);
  input.payload_hash = std::string(sigv4::kEmptyPayloadHash);
  input.amz_date = sigv4::amz_date(std::chrono::system_clock::now());
  http::Request request;
  request.method = "HEAD";
  request.url = upload::normalize_endpoint(s3.endpoint) + path;
  request.timeout = kConnectionTestTimeout;
  for (auto& header : sigv4::sign_request(input))
    if (header.first != "host") request.headers.push_back(std::move(header));
  const auto response = http::send(request);
  if (!response) return fmt::format("bucket check failed: {}", response.error());
  if (response->status < 200 || response->status > 299) return fmt::format("bucket check failed: {}", response->status);
  return std::nullopt;
}

std::optional<std::string> test_rest(const config::RestProviderConfig& rest) {
  if (trimmed(rest.url).empty()) return std::string("the upload URL is not configured");
  if (!rest.response_is_plain_text && trimmed(rest.response_url_path).empty())
    return std::string("the response URL path is not configured");
  http::Request request;
  request.method = "HEAD";
  request.url = rest.url;
  request.timeout = kConnectionTestTimeout;
  const auto response = http::send(request);
  if (!response) return fmt::format("could not reach the endpoint: {}", response.error());
  // An answer that is not a success (404, 500, a login page's 302) means the
  // upload would fail too; it names the status as the bucket check does.
  if (response->status < 200 || response->status > 299)
    return fmt::format("could not reach the endpoint: {}", response->status);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> test_cloud_connection(const config::CloudConfig& cloud) {
  // The road the upload itself takes, which the button's enabling follows too.
  if (cloud.uses_rest()) return test_rest(cloud.rest);
  return test_s3(cloud.s3);
}

ConnectionTestRun::ConnectionTestRun(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {}

void ConnectionTestRun::start_connection_test(const config::CloudConfig& cloud) {
  test_state_ = 1;
  test_error_.reset();
  changed_();
  ConnectionCheck check = connection_check_ ? connection_check_ : ConnectionCheck(test_cloud_connection);
  QPointer<ConnectionTestRun> self(this);
  util::job_pool()->start([self, cloud, check] {
    auto failure = check(cloud);
    if (failure) log::error("cloud", "test connection failed: {}", *failure);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, failure = std::move(failure)] {
          if (!self) return;
          self->test_state_ = failure ? 3 : 2;
          self->test_error_ = failure;
          self->changed_();
          QTimer::singleShot(self->test_result_shown_, self.data(), [self] {
            if (!self) return;
            self->test_state_ = 0;
            self->test_error_.reset();
            self->changed_();
          });
        },
        Qt::QueuedConnection);
  });
}

}  // namespace marvokel::settings
