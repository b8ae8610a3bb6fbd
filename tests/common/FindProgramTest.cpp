#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "common/process/FindProgram.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::process {
namespace {

TEST(FindProgram, SearchesAbsolutePathFoldersForExecutables) {
  test::TempTree tree;
  std::filesystem::create_directories(tree / "a");
  std::filesystem::create_directories(tree / "b");
  std::ofstream(tree / "a" / "tool") << "not executable";
  std::ofstream(tree / "b" / "tool") << "#!/bin/sh\n";
  ::chmod((tree / "b" / "tool").c_str(), 0755);
  test::ScopedEnv path("PATH", "relative:" + (tree / "a").string() + "::" + (tree / "b").string());
  EXPECT_EQ(find_program("tool"), tree / "b" / "tool") << "the non-executable one is passed over";
  EXPECT_FALSE(find_program("missing"));
  EXPECT_FALSE(find_program("b/tool")) << "names only";
  EXPECT_FALSE(find_program(""));
}

}  // namespace
}  // namespace marvokel::process
