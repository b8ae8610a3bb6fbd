#include "app/config/CloudConfig.h"

#include <array>

#include "common/json/PathFields.h"

namespace marvokel::config {

namespace fields = json::fields;

using json::Json;
using fields::Field;

namespace {

using S3 = S3ProviderConfig;
const std::array<Field<S3>, 7> kS3{{
    {"endpoint", &S3::endpoint},
    {"region", &S3::region},
    {"bucket", &S3::bucket},
    {"accessKeyId", &S3::access_key_id},
    {"secretAccessKey", &S3::secret_access_key},
    {"pathPrefix", &S3::path_prefix},
    {"customDomain", &S3::custom_domain},
}};

const std::array<Field<RestHeader>, 2> kHeader{{
    {"key", &RestHeader::key},
    {"value", &RestHeader::value},
}};

const std::array<Field<RestProviderConfig>, 4> kRest{{
    {"url", &RestProviderConfig::url},
    // "headers" comes here
    {"fileFieldName", &RestProviderConfig::file_field_name},
    {"responseIsPlainText", &RestProviderConfig::response_is_plain_text},
    {"responseUrlPath", &RestProviderConfig::response_url_path},
}};

const std::array<Field<CloudConfig>, 2> kCloud{{
    {"enabled", &CloudConfig::enabled},
    {"activeProvider", &CloudConfig::active_provider},
    // then "s3" and "rest"
}};

RestProviderConfig read_rest(const Json& value) {
  constexpr std::string_view where = "cloud.rest";
  RestProviderConfig rest;
  fields::for_each_member(value, where, [&](const std::string& key, const Json& v) {
    if (key != "headers") {
      fields::read_field<RestProviderConfig>(rest, kRest, key, v, where);
      return;
    }
    fields::require_array(v, "cloud.rest.headers");
    rest.headers.clear();
    for (const Json& entry : v) rest.headers.push_back(fields::read_record<RestHeader>(entry, "cloud.rest.headers", kHeader));
  });
  return rest;
}

Json write_rest(const RestProviderConfig& rest) {
  const std::span<const Field<RestProviderConfig>> scalars(kRest);
  Json headers = Json::array();
  for (const auto& h : rest.headers) headers.push_back(fields::write_record<RestHeader>(h, kHeader));
  Json j = Json::object();
  fields::write_fields(j, rest, scalars.first(1));
  j["headers"] = std::move(headers);
  fields::write_fields(j, rest, scalars.subspan(1));
  return j;
}

}  // namespace

CloudConfig read_cloud(const Json& value) {
  CloudConfig c;
  fields::for_each_member(value, "cloud", [&](const std::string& key, const Json& v) {
    if (key == "s3") c.s3 = fields::read_record<S3>(v, "cloud.s3", kS3);
    else if (key == "rest") c.rest = read_rest(v);
    else fields::read_field<CloudConfig>(c, kCloud, key, v, "cloud");
  });
  return c;
}

bool CloudConfig::is_active_provider_configured() const {
  if (uses_rest()) {
    if (rest.url.empty()) return false;
    return rest.response_is_plain_text || !rest.response_url_path.empty();
  }
  return !s3.endpoint.empty() && !s3.bucket.empty() && !s3.access_key_id.empty() && !s3.secret_access_key.empty();
}

bool CloudConfig::upload_available() const { return enabled && is_active_provider_configured(); }

Json write_cloud(const CloudConfig& c) {
  Json j = fields::write_record<CloudConfig>(c, kCloud);
  j["s3"] = fields::write_record<S3>(c.s3, kS3);
  j["rest"] = write_rest(c.rest);
  return j;
}

}  // namespace marvokel::config
