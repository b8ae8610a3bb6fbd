#include "daemon/recording/CameraDeviceLookup.h"

#include <gtest/gtest.h>

#include "support/SyntheticCamera.h"

namespace marvokel::daemon {
namespace {

const CameraDevice kFaceTime{"id-facetime", "FaceTime HD Camera"};
const CameraDevice kLogitech{"id-logi", "Logitech BRIO (USB)"};
const CameraDevice kStudio{"id-studio", "Studio Display Camera"};
const CameraDevice kNameless{"id-nameless", ""};

std::optional<std::string> matchedId(std::optional<std::string> id, std::optional<std::string> name,
                                     const std::vector<CameraDevice>& devices) {
  const auto found = CameraDeviceLookup::match(
      id, name, devices, [](const CameraDevice& d) { return d.uniqueID; },
      [](const CameraDevice& d) { return d.localizedName; });
  return found ? std::optional(found->uniqueID) : std::nullopt;
}

TEST(CameraDeviceLookupTest, MatchOrder) {
  const std::vector<CameraDevice> devices{kNameless, kFaceTime, kLogitech, kStudio};
  struct Case {
    const char* what;
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"id wins over a name naming another camera", "id-logi", "FaceTime HD Camera", "id-logi"},
      {"unknown id falls through to the exact name", "gone", "Studio Display Camera", "id-studio"},
      {"request is the beginning of the device name", std::nullopt, "Logitech BRIO", "id-logi"},
      {"one word matches the first name containing it", std::nullopt, "Camera", "id-facetime"},
      {"device name contained in a longer request", std::nullopt, "Logitech BRIO (USB) 4K extra", "id-logi"},
      {"letter case counts", std::nullopt, "facetime hd camera", std::nullopt},
      {"empty id and empty name count as not given", "", "", std::nullopt},
      {"empty id, name decides", "", "Studio Display Camera", "id-studio"},
      {"nothing given", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(matchedId(c.id, c.name, devices), c.expected) << c.what;
}

TEST(CameraDeviceLookupTest, ExactNameBeatsAnEarlierContainingName) {
  const std::vector<CameraDevice> devices{{"long", "Camera Pro"}, {"exact", "Camera"}};
  EXPECT_EQ(matchedId(std::nullopt, "Camera", devices), "exact");
}

TEST(CameraDeviceLookupTest, FindFallsBackToTheDefaultCamera) {
  SyntheticCameraSystem cameras({kFaceTime, kLogitech});
  cameras.setDevices({kFaceTime, kLogitech}, kLogitech);
  EXPECT_EQ(CameraDeviceLookup::find(cameras, "id-facetime", std::nullopt), kFaceTime);
  EXPECT_EQ(CameraDeviceLookup::find(cameras, std::nullopt, std::nullopt), kLogitech);
  EXPECT_EQ(CameraDeviceLookup::find(cameras, "gone", "FACETIME"), kLogitech);

  cameras.setDevices({}, std::nullopt);
  EXPECT_EQ(CameraDeviceLookup::find(cameras, std::nullopt, "FaceTime"), std::nullopt);
}

}  // namespace
}  // namespace marvokel::daemon
