#include "support/TempTree.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/files/FileIo.h"

namespace marvokel::test {

TempTree::TempTree() {
  std::string pattern = (std::filesystem::temp_directory_path() / "marvokel-tree.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = std::filesystem::canonical(pattern);
}

TempTree::~TempTree() {
  // Give back the owner's rights first, so read-only fixtures go too.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
  std::filesystem::remove_all(root_, ec);
}

void TempTree::add(std::initializer_list<std::string> relatives) const {
  for (const auto& relative : relatives) {
    const auto path = root_ / relative;
    if (relative.ends_with('/')) {
      std::filesystem::create_directories(path);
      continue;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
  }
}

std::string read_or_fail(const std::filesystem::path& path) {
  auto bytes = files::read_file(path);
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::string();
}

}  // namespace marvokel::test
