#include <gtest/gtest.h>

#include "daemon/recording/MicrophoneCapture.h"
#include "support/FakeMicrophoneSystem.h"

namespace marvokel::daemon {
namespace {

using test::FakeMicrophoneSystem;

const MicrophoneDevice kBuiltIn{"alsa_input.pci.analog-stereo", "Built-in Audio Analog Stereo"};
const MicrophoneDevice kHeadset{"bluez_input.headset", "Headset Microphone"};
const MicrophoneDevice kUsb{"alsa_input.usb-mic", "USB Mic"};

TEST(ResolveMicrophoneDevice, TriesTheNameThenTheIdThenTheDefault) {
  auto system = FakeMicrophoneSystem::make({kBuiltIn, kHeadset, kUsb}, kBuiltIn.uniqueID);
  using Id = std::optional<std::string>;
  struct Case {
    const char* name;
    Id id, deviceName;
    std::expected<MicrophoneDevice, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"exact name", std::nullopt, "Headset Microphone", kHeadset},
      {"name wins over an id of another device", kUsb.uniqueID, "Headset Microphone", kHeadset},
      {"name contained in a device name", std::nullopt, "Headset", kHeadset},
      {"device name contained in the name", std::nullopt, "USB Mic (2)", kUsb},
      {"containment is case-sensitive: falls to the id", kUsb.uniqueID, "headset", kUsb},
      {"unknown name, known id", kHeadset.uniqueID, "Nothing like it", kHeadset},
      {"id only", kUsb.uniqueID, std::nullopt, kUsb},
      {"unknown id: default", "gone", std::nullopt, kBuiltIn},
      {"empty name and id: default", "", "", kBuiltIn},
      {"nothing asked: default", std::nullopt, std::nullopt, kBuiltIn},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveMicrophoneDevice(*system, c.id, c.deviceName), c.expected) << c.name;
}

TEST(ResolveMicrophoneDevice, ExactNamesComeBeforePartialOnes) {
  // "Mic" lies within the first device's name, but the second is called exactly that.
  auto system = FakeMicrophoneSystem::make({{"a", "USB Mic"}, {"b", "Mic"}}, "a");
  EXPECT_EQ(resolveMicrophoneDevice(*system, std::nullopt, "Mic"), (MicrophoneDevice{"b", "Mic"}));
}

TEST(ResolveMicrophoneDevice, FailsWithoutAnyMicrophone) {
  auto none = FakeMicrophoneSystem::make({}, std::nullopt);
  EXPECT_EQ(resolveMicrophoneDevice(*none, "x", "y"), std::unexpected(std::string("No microphone found")));
  // Devices but no default, and nothing matching.
  auto noDefault = FakeMicrophoneSystem::make({kUsb}, std::nullopt);
  EXPECT_EQ(resolveMicrophoneDevice(*noDefault, "x", "Headset"), std::unexpected(std::string("No microphone found")));
  // A device without a name does not match every requested name.
  auto unnamed = FakeMicrophoneSystem::make({{"anon", ""}}, std::nullopt);
  EXPECT_FALSE(resolveMicrophoneDevice(*unnamed, std::nullopt, "Headset").has_value());
}

}  // namespace
}  // namespace marvokel::daemon
