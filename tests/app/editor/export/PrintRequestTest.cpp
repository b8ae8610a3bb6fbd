// The print request against the scripted fake daemon: what is sent and how
// the daemon's failures come back.
#include "app/editor/export/PrintRequest.h"

#include <gtest/gtest.h>

#include "app/daemon/DaemonClient.h"
#include "common/encoding/Base64.h"
#include "common/json/Json.h"
#include "support/FakeDaemon.h"

namespace marvokel::window {
namespace {

using json::Json;
using test::FakeDaemon;
using namespace std::chrono_literals;

struct Client {
  Client() {
    daemon::DaemonClientOptions options;
    options.timings.quit_grace = 50ms;
    options.timings.ready_timeout = 5000ms;
    options.diagnostics = [](const std::string&) {};
    client = daemon::DaemonClient::create(FakeDaemon::program(), std::move(options));
  }
  ~Client() { client->shutdown(); }
  std::shared_ptr<daemon::DaemonClient> client;
};

// Lengths 1, 2 and 3 mod 3 exercise both padding forms and none.
const std::vector<std::vector<std::uint8_t>> kPayloads = {
    {0x89, 'P', 'N', 'G'}, {0x89, 'P', 'N', 'G', 0x0d}, {0x89, 'P', 'N', 'G', 0x0d, 0x0a}};

TEST(PrintRequest, SendsPrintImageWithOnlyThePaddedBase64Png) {
  for (const auto& png : kPayloads) {
    SCOPED_TRACE(png.size());
    FakeDaemon fake("ready\nread\nreply 1 {\"printed\":true}\nhang");
    Client c;
    ASSERT_TRUE(send_print(*c.client, png));
    ASSERT_EQ(fake.receivedMethods(), std::vector<std::string>{"print image"});
    const Json params = Json::parse(fake.received().at(0)).at("params");
    ASSERT_TRUE(params.is_object());
    ASSERT_EQ(params.size(), 1u);
    const std::string text = params.at("imageBase64").get<std::string>();
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(encoding::base64_decode(text), png);
  }
}

TEST(PrintRequest, ReportsTheDaemonsErrorMessage) {
  FakeDaemon fake("ready\nread\nfail 1 PRINT_FAILED No printer is configured\nhang");
  Client c;
  auto result = send_print(*c.client, kPayloads[0]);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No printer is configured");
}

TEST(PrintRequest, ADaemonThatCannotStartSendsNothing) {
  FakeDaemon fake("exit 3");
  Client c;
  auto result = send_print(*c.client, kPayloads[0]);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
  EXPECT_TRUE(fake.received().empty());
}

}  // namespace
}  // namespace marvokel::window
