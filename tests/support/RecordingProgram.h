#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace marvokel::test {

// A stand-in for an outside program (xdg-open, a settings app): a shell
// script in a folder of its own that records the arguments of every call.
// Put folder() first on PATH to have it found instead of the real one.
class RecordingProgram {
 public:
  RecordingProgram(const std::filesystem::path& folder, const std::string& name);

  const std::filesystem::path& folder() const { return folder_; }

  // The arguments of each call so far, in no particular order.
  std::vector<std::vector<std::string>> calls() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path records_;
};

}  // namespace marvokel::test
