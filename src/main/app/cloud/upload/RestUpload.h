#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/cloud/upload/Upload.h"
#include "common/json/JsonFwd.h"

// The REST provider: a multipart/form-data POST whose response names the URL.
namespace marvokel::upload {

// "----MarvokelBoundary" and the time in nanoseconds since the Unix epoch as
// 32 lower-case hex digits (0 before the epoch).
std::string multipart_boundary(std::chrono::system_clock::time_point time);

// One file part. The field and file names go in as they are, except that a
// double quote, CR or LF in them is percent-encoded (%22, %0D, %0A).
std::string multipart_body(std::string_view boundary, std::string_view field_name, std::string_view file_name,
                           std::string_view content_type, std::string_view bytes);

// Walks a path such as data.url, files[0].url or files.0.url through the
// document; the string found at its end, or none.
std::optional<std::string> string_at_path(const json::Json& document, std::string_view path);

// The URL in a successful response body, as the REST settings say to find it.
UploadResult url_from_response(const config::RestProviderConfig& rest, std::string_view body);

UploadResult upload_rest(const config::RestProviderConfig& rest, std::string_view file_name,
                         std::string_view content_type, std::string_view bytes, const UploadEnvironment& environment);

}  // namespace marvokel::upload
