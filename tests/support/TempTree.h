#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace marvokel::test {

// A private temporary folder, removed with everything in it when dropped.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

  // Creates each file (and its folders) below the root; a name ending in "/"
  // makes a folder instead.
  void add(std::initializer_list<std::string> relatives) const;

 private:
  std::filesystem::path root_;
};

// The whole file at `path`; one that cannot be read fails the test and reads
// as "".
std::string read_or_fail(const std::filesystem::path& path);

// The permission bits of what is at `path` (links not followed); 0 when absent.
inline mode_t file_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace marvokel::test
