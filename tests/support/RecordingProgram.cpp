#include "support/RecordingProgram.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace marvokel::test {

RecordingProgram::RecordingProgram(const std::filesystem::path& folder, const std::string& name)
    : folder_(folder), records_(folder / ("." + name + "-calls")) {
  std::filesystem::create_directories(records_);
  std::filesystem::path script = folder_ / name;
  std::ofstream out(script);
  // Each call writes one file, complete before it appears (mv is a rename).
  out << "#!/bin/sh\n"
      << "record='" << records_.string() << "'/call-$$\n"
      << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$record.tmp\"\n"
      << "/bin/mv \"$record.tmp\" \"$record\"\n";
  out.close();
  if (!out) throw std::runtime_error("RecordingProgram: cannot write " + script.string());
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::vector<std::string>> RecordingProgram::calls() const {
  std::vector<std::vector<std::string>> calls;
  for (const auto& entry : std::filesystem::directory_iterator(records_)) {
    if (entry.path().extension() == ".tmp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    calls.push_back(std::move(arguments));
  }
  return calls;
}

}  // namespace marvokel::test
