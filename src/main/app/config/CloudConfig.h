#pragma once

#include <string>
#include <vector>

#include "app/config/Defaults.h"
#include "common/json/JsonFwd.h"

// The "cloud" section as it is read from and written to config.json. In
// memory s3.secret_access_key and every header value hold plain text; the
// loader reveals them and the save protects them (cloud_secrets).
namespace marvokel::config {

struct S3ProviderConfig {
  std::string endpoint;
  std::string region;
  std::string bucket;
  std::string access_key_id;
  std::string secret_access_key;
  std::string path_prefix;
  std::string custom_domain;
  bool operator==(const S3ProviderConfig&) const = default;
};

struct RestHeader {
  std::string key;
  std::string value;
  bool operator==(const RestHeader&) const = default;
};

struct RestProviderConfig {
  std::string url;
  std::vector<RestHeader> headers;
  std::string file_field_name = default_file_field_name();
  bool response_is_plain_text = false;
  std::string response_url_path;
  bool operator==(const RestProviderConfig&) const = default;
};

struct CloudConfig {
  bool enabled = false;
  std::string active_provider = default_active_provider();
  S3ProviderConfig s3;
  RestProviderConfig rest;
  bool operator==(const CloudConfig&) const = default;

  // Which road an upload and the connection test take: every provider text
  // but "rest" means S3.
  bool uses_rest() const { return active_provider == "rest"; }
  // Whether the chosen provider has what an upload needs.
  bool is_active_provider_configured() const;
  // Uploads are on and the chosen provider is configured.
  bool upload_available() const;
};

CloudConfig read_cloud(const json::Json& value);
json::Json write_cloud(const CloudConfig& section);

}  // namespace marvokel::config
