#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace marvokel::state {

// The update status the tray shows.
struct UpdateStatus {
  enum class Kind : std::uint8_t { None, Available, Downloading, Ready };
  Kind kind = Kind::None;
  std::string version;        // Available and Ready
  std::uint8_t percent = 0;   // Downloading, 0-100
  bool operator==(const UpdateStatus&) const = default;

  // The version an available or ready update carries.
  std::optional<std::string> available_version() const;
};

// The app-wide update status: none at launch, written by the update checks.
class UpdateState {
 public:
  std::optional<UpdateStatus> current() const;
  void set(std::optional<UpdateStatus> status);

 private:
  mutable std::mutex mutex_;
  std::optional<UpdateStatus> status_;  // guarded by mutex_
};

}  // namespace marvokel::state
