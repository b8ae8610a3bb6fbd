#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/config/CloudConfig.h"

// Field checks and endpoint forms shared by the upload and the connection test.
namespace marvokel::upload {

// The name of the first S3 field that is empty after trimming white space,
// in the order endpoint, bucket, access key, secret key; none when all are set.
std::optional<std::string_view> require_field(const config::S3ProviderConfig& s3);

// The endpoint as a host: a leading "https://", then a leading "http://",
// then every trailing "/" removed.
std::string strip_scheme(std::string_view endpoint);

// The endpoint as a URL base: trailing "/" removed, "https://" put in front
// unless it starts with "http://" or "https://".
std::string normalize_endpoint(std::string_view endpoint);

}  // namespace marvokel::upload
