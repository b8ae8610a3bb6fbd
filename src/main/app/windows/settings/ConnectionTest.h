#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/config/CloudConfig.h"

// The Cloud page's connection test: reaches the configured provider without
// uploading anything.
namespace marvokel::settings {

inline constexpr std::chrono::milliseconds kConnectionTestTimeout{15'000};

// S3 (any provider but "rest"): a signed HEAD on the bucket, which must answer 2xx.
// "rest": a HEAD on the REST upload URL, which must answer 2xx
// (else the status and the first line of any body). Nothing on success, else an English message. Blocking.
std::optional<std::string> test_cloud_connection(const config::CloudConfig& cloud);

}  // namespace marvokel::settings
