#include "app/config/CloudConfig.h"

#include <fmt/format.h>

#include "app/config/JsonFields.h"

namespace marvokel::config {

using json::Json;
using namespace fields;

namespace {

using S3 = S3ProviderConfig;
constexpr const char* kS3Keys[] = {"endpoint",        "region",     "bucket",      "accessKeyId",
                                   "secretAccessKey", "pathPrefix", "customDomain"};
std::string S3::*const kS3Fields[] = {&S3::endpoint,          &S3::region,      &S3::bucket,
                                      &S3::access_key_id,     &S3::secret_access_key,
                                      &S3::path_prefix,       &S3::custom_domain};

S3 read_s3(const Json& value) {
  S3 s3;
  for_each_member(value, "cloud.s3", [&](const std::string& key, const Json& v) {
    for (std::size_t i = 0; i < std::size(kS3Keys); ++i)
      if (key == kS3Keys[i]) s3.*kS3Fields[i] = read_text(v, path("cloud.s3", key));
  });
  return s3;
}

RestHeader read_header(const Json& value) {
  RestHeader h;
  for_each_member(value, "cloud.rest.headers", [&](const std::string& key, const Json& v) {
    if (key == "key") h.key = read_text(v, "cloud.rest.headers.key");
    else if (key == "value") h.value = read_text(v, "cloud.rest.headers.value");
  });
  return h;
}

RestProviderConfig read_rest(const Json& value) {
  RestProviderConfig rest;
  for_each_member(value, "cloud.rest", [&](const std::string& key, const Json& v) {
    const auto where = path("cloud.rest", key);
    if (key == "url") {
      rest.url = read_text(v, where);
    } else if (key == "headers") {
      if (!v.is_array()) throw ReadError(fmt::format("{}: expected an array, found {}", where, v.type_name()));
      rest.headers.clear();
      for (const Json& entry : v) rest.headers.push_back(read_header(entry));
    } else if (key == "fileFieldName") {
      rest.file_field_name = read_text(v, where);
    } else if (key == "responseIsPlainText") {
      rest.response_is_plain_text = read_bool(v, where);
    } else if (key == "responseUrlPath") {
      rest.response_url_path = read_text(v, where);
    }
  });
  return rest;
}

}  // namespace

CloudConfig read_cloud(const Json& value) {
  CloudConfig c;
  for_each_member(value, "cloud", [&](const std::string& key, const Json& v) {
    if (key == "enabled") c.enabled = read_bool(v, "cloud.enabled");
    else if (key == "activeProvider") c.active_provider = read_text(v, "cloud.activeProvider");
    else if (key == "s3") c.s3 = read_s3(v);
    else if (key == "rest") c.rest = read_rest(v);
  });
  return c;
}

Json write_cloud(const CloudConfig& c) {
  Json s3 = Json::object();
  for (std::size_t i = 0; i < std::size(kS3Keys); ++i) s3[kS3Keys[i]] = c.s3.*kS3Fields[i];

  Json headers = Json::array();
  for (const auto& h : c.rest.headers) headers.push_back(Json{{"key", h.key}, {"value", h.value}});
  Json rest = Json::object();
  rest["url"] = c.rest.url;
  rest["headers"] = std::move(headers);
  rest["fileFieldName"] = c.rest.file_field_name;
  rest["responseIsPlainText"] = c.rest.response_is_plain_text;
  rest["responseUrlPath"] = c.rest.response_url_path;

  Json j = Json::object();
  j["enabled"] = c.enabled;
  j["activeProvider"] = c.active_provider;
  j["s3"] = std::move(s3);
  j["rest"] = std::move(rest);
  return j;
}

}  // namespace marvokel::config
