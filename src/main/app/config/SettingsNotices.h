#pragma once

#include <functional>
#include <string>
#include <string_view>

// What the settings code has to tell the user (a credential that cannot be
// stored protected). The app routes it to a notification; without a sink it
// is dropped (the log has its own line).
namespace marvokel::config {

using NoticeSink = std::function<void(std::string_view title, std::string_view body)>;

// Replaces the sink and forgets which notices were already given.
void set_notice_sink(NoticeSink sink);

// Gives the notice to the sink once per `key` while this sink is set.
// Callable from any thread; the sink is called without the lock held.
void tell_user_once(std::string_view key, std::string_view title, std::string_view body);

inline constexpr std::string_view kCredentialsUnprotectedTitle = "Cloud Credentials Not Saved";
inline constexpr std::string_view kCredentialsUnprotectedBody =
    "Your cloud credentials cannot be stored protected on this machine because no keyring is available. "
    "New or changed ones are used for this session only and are not written to config.json; what config.json "
    "already held stays there as it was.";

}  // namespace marvokel::config
