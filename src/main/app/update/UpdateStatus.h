#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The self-update status and what the tray shows of it.
namespace marvokel::update {

struct UpdateStatus {
  enum class Kind : std::uint8_t { Idle, Checking, UpToDate, Available, Downloading, Ready, Failed, Unavailable };
  Kind kind = Kind::Idle;
  std::string version{};                 // Available, Downloading, Ready
  std::optional<std::string> notes{};    // Available, Downloading, Ready
  std::string installer_name{};          // Available
  std::string installer_url{};           // Available
  std::uint64_t installer_size = 0;      // Available; 0 when the release states none
  std::string sha512{};                  // Available, as published (Base64)
  std::string signature{};               // Available, Downloading, Ready: detached signature (Base64)
  float progress = 0;                    // Downloading, 0..1
  std::filesystem::path installer_path{};  // Ready
  std::string message{};                 // Failed

  static UpdateStatus failed(std::string message);
  static UpdateStatus of(Kind kind);
  bool operator==(const UpdateStatus&) const = default;
};

// What the tray menu shows about an update.
struct TraySummary {
  enum class Kind : std::uint8_t { Available, Downloading, Ready };
  Kind kind = Kind::Available;
  std::string version{};      // Available and Ready
  std::uint8_t percent = 0;   // Downloading, 0-100
  bool operator==(const TraySummary&) const = default;

  // The version an available or ready update carries.
  std::optional<std::string> available_version() const;
};

// Available: the version; Downloading: the progress in whole percent (0..100);
// Ready: the version; anything else: none.
std::optional<TraySummary> tray_summary(const UpdateStatus& status);

// Whether a tray showing `stored` must move on to `next`: the first 10 % of a
// download keep showing the available update, downloads move in 10 % steps.
bool tray_summary_changed(const std::optional<TraySummary>& stored, const std::optional<TraySummary>& next);

// A check may start from Idle, UpToDate, Available and Failed only.
bool check_allowed(const UpdateStatus& status);

}  // namespace marvokel::update
