// The Cloud page's connection test against a local HTTP server: a signed
// HEAD on an S3 bucket, a plain HEAD on a REST endpoint, and the row that
// shows the outcome for a while.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/windows/settings/ConnectionTest.h"
#include "app/windows/settings/SettingsWindow.h"
#include "support/HttpRecorder.h"
#include "support/LoggedErrors.h"
#include "SettingsFixture.h"

namespace marvokel::settings {
namespace {

using test::HttpRecorder;

config::CloudConfig s3_cloud(const std::string& endpoint) {
  config::CloudConfig cloud;
  cloud.active_provider = "s3";
  cloud.s3 = {endpoint, " auto ", "shots", " AKIDTEST ", "secret-key", "", ""};
  return cloud;
}

// Every provider text but "rest" is S3, as for the upload and the button.
TEST(CloudConnectionTest, S3SendsASignedHeadOnTheBucketWithoutScheme) {
  test::DirectLocalRequests direct;
  for (const std::string provider : {"s3", "", "ftp"}) {
    SCOPED_TRACE("provider \"" + provider + "\"");
    HttpRecorder server({.status = 200, .s3_secret = "secret-key"});
    auto cloud = s3_cloud(server.base_url() + "/");
    cloud.active_provider = provider;
    ASSERT_TRUE(cloud.is_active_provider_configured());
    const auto result = test_cloud_connection(cloud);
    EXPECT_EQ(result, std::nullopt);
    const auto request = server.next_request();
    EXPECT_EQ(request.at("method"), "HEAD");
    EXPECT_EQ(request.at("path"), "/shots");
    EXPECT_TRUE(request.at("sigv4").at("valid").get<bool>()) << request.dump();
    EXPECT_EQ(HttpRecorder::header(request, "host"), server.host());
  }
}

TEST(CloudConnectionTest, RefusalsAndMissingFieldsGiveTheirMessages) {
  test::DirectLocalRequests direct;
  HttpRecorder refusing({.status = 403});
  EXPECT_EQ(test_cloud_connection(s3_cloud(refusing.base_url())), "bucket check failed: 403");

  auto blank_bucket = s3_cloud(refusing.base_url());
  blank_bucket.s3.bucket = "   ";
  EXPECT_EQ(test_cloud_connection(blank_bucket), "the S3 bucket is not configured");

  const auto unreachable = test_cloud_connection(s3_cloud("http://127.0.0.1:1"));
  ASSERT_TRUE(unreachable);
  EXPECT_TRUE(unreachable->starts_with("bucket check failed: ")) << *unreachable;
  EXPECT_GT(unreachable->size(), std::string("bucket check failed: ").size());
}

TEST(CloudConnectionTest, RestNeedsASuccessAndChecksItsFieldsFirst) {
  test::DirectLocalRequests direct;
  HttpRecorder server({.status = 204});
  config::CloudConfig cloud;
  cloud.active_provider = "rest";
  cloud.rest.url = server.base_url() + "/upload";
  cloud.rest.response_is_plain_text = true;
  cloud.rest.headers = {{"Authorization", "Bearer x"}};
  EXPECT_EQ(test_cloud_connection(cloud), std::nullopt);
  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "HEAD");
  EXPECT_EQ(request.at("path"), "/upload");
  EXPECT_EQ(HttpRecorder::header(request, "authorization"), std::nullopt);

  // Any answer but a success is a failure that names the status.
  for (int status : {401, 404, 500}) {
    HttpRecorder refusing({.status = status});
    auto other = cloud;
    other.rest.url = refusing.base_url() + "/upload";
    EXPECT_EQ(test_cloud_connection(other), "could not reach the endpoint: " + std::to_string(status));
  }

  auto no_path = cloud;
  no_path.rest.response_is_plain_text = false;
  no_path.rest.response_url_path = "  ";
  EXPECT_EQ(test_cloud_connection(no_path), "the response URL path is not configured");
  auto no_url = cloud;
  no_url.rest.url = " ";
  EXPECT_EQ(test_cloud_connection(no_url), "the upload URL is not configured");
  auto unreachable = cloud;
  unreachable.rest.url = "http://127.0.0.1:1/upload";
  const auto failure = test_cloud_connection(unreachable);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->starts_with("could not reach the endpoint: ")) << *failure;
}

TEST(ConnectionTestRow, ShowsTheOutcomeThenReturnsToIdle) {
  // Without a deployment key the credential cannot be sealed; the settings
  // writer says so when it saves, also after the body has returned.
  test::AllowLoggedErrors::for_the_rest_of_this_case();
  test::SettingsFixture f;
  f.store().update([](config::SettingsConfig& s) {
    s.cloud.active_provider = "s3";
    s.cloud.s3 = {"e", "", "b", "id", "", "", ""};  // no secret key
  });
  SettingsWindow::open(f.context, SettingsPage::Cloud);
  auto* window = SettingsWindow::find_open();
  ASSERT_NE(window, nullptr);
  window->render();
  auto* button = test::SettingsFixture::find<QAbstractButton>(window, "cloud.testConnection-test");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_NE(test::SettingsFixture::find(window, "cloud-test-hint"), nullptr);

  f.store().update([](config::SettingsConfig& s) { s.cloud.s3.secret_access_key = "k"; });
  window->render();
  button = test::SettingsFixture::find<QAbstractButton>(window, "cloud.testConnection-test");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(test::SettingsFixture::find(window, "cloud-test-hint"), nullptr);

  std::optional<config::CloudConfig> checked;
  int calls = 0;
  window->connection_test().set_connection_check([&](const config::CloudConfig& cloud) -> std::optional<std::string> {
    checked = cloud;
    ++calls;
    if (calls == 1) return "bucket check failed: 403";
    return std::nullopt;
  });
  // Shown long enough for a loaded machine to look at it.
  window->connection_test().set_test_result_shown(std::chrono::minutes(10));
  button->click();
  EXPECT_EQ(window->connection_test().test_state(), 1);
  window->render();
  EXPECT_FALSE(test::SettingsFixture::find<QAbstractButton>(window, "cloud.testConnection-test")->isEnabled());
  ASSERT_TRUE(test::run_until([&] { return window->connection_test().test_state() == 3; }));
  window->render();
  EXPECT_EQ(test::SettingsFixture::find<QLabel>(window, "cloud-test-message")->text(), "bucket check failed: 403");
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->s3.secret_access_key, "k");

  // A success, then back to idle once its time is up.
  window->connection_test().set_test_result_shown(std::chrono::milliseconds(20));
  window->connection_test().start_connection_test(window->working_copy().cloud);
  ASSERT_TRUE(test::run_until([&] { return calls == 2 && window->connection_test().test_state() == 0; }));
  EXPECT_EQ(window->connection_test().test_error(), std::nullopt);
}

// Test Connection pressed on a REST endpoint that answers 404: the row says
// so beside the button, the way an unreachable endpoint reads. The page goes
// to build/artifacts/settings-cloud-test-failed.png.
TEST(ConnectionTestRow, ARestEndpointThatRefusesShowsItsStatusBesideTheButton) {
  test::AllowLoggedErrors expected_errors;
  test::DirectLocalRequests direct;
  HttpRecorder refusing({.status = 404});
  test::SettingsFixture f;
  f.store().update([&](config::SettingsConfig& s) {
    s.cloud.active_provider = "rest";
    s.cloud.rest.url = refusing.base_url() + "/upload";
    s.cloud.rest.response_is_plain_text = true;
  });
  SettingsWindow::open(f.context, SettingsPage::Cloud);
  auto* window = SettingsWindow::find_open();
  ASSERT_NE(window, nullptr);
  window->connection_test().set_test_result_shown(std::chrono::minutes(10));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* button = test::SettingsFixture::find<QAbstractButton>(window, "cloud.testConnection-test");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(test::run_until([&] { return window->connection_test().test_state() == 3; }));
  window->render();
  auto* message = test::SettingsFixture::find<QLabel>(window, "cloud-test-message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "could not reach the endpoint: 404");
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-cloud-test-failed.png"));
  window->close();
}

}  // namespace
}  // namespace marvokel::settings
