// Resource lookup in temporary trees laid out like an install or a checkout.
#include "app/util/Resources.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempTree.h"

namespace marvokel::resources {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

TEST(Resources, NormalComponentsNeverClimbOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"daemon/marvokel-daemon", "daemon/marvokel-daemon"},
      {"../daemon/./marvokel-daemon", "daemon/marvokel-daemon"},
      {"/etc/passwd", "etc/passwd"},
      {"a/../../b", "a/b"},
      {"..", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normal_components(in), fs::path(out)) << in;
}

TEST(Resources, LookupTable) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> files;
    const char* executable;
    bool development;  // the repository root is <tree>/repo
    const char* relative;
    const char* development_folder;
    const char* expected;  // below the tree; nullptr: nothing found
  };
  const Case cases[] = {
      {"installed: resources folder", {"opt/bin/marvokel-app", "opt/share/marvokel/daemon/marvokel-daemon"},
       "opt/bin/marvokel-app", false, "daemon/marvokel-daemon", "src/main",
       "opt/share/marvokel/daemon/marvokel-daemon"},
      {"installed: the executable's own folder is not tried",
       {"opt/bin/marvokel-app", "opt/share/marvokel/", "opt/bin/daemon/marvokel-daemon"}, "opt/bin/marvokel-app",
       false, "daemon/marvokel-daemon", "src/main", nullptr},
      {"installed: a planted ancestor source tree is never searched",
       {"opt/bin/marvokel-app", "opt/share/marvokel/", "src/main/daemon/marvokel-daemon",
        "opt/src/main/daemon/marvokel-daemon"},
       "opt/bin/marvokel-app", false, "daemon/marvokel-daemon", "src/main", nullptr},
      {"installed in development: the walk finds the checkout",
       {"opt/bin/marvokel-app", "opt/share/marvokel/", "opt/bin/daemon/marvokel-daemon",
        "src/main/daemon/marvokel-daemon"},
       "opt/bin/marvokel-app", true, "daemon/marvokel-daemon", "src/main", "src/main/daemon/marvokel-daemon"},
      {"not installed: beside the executable", {"build/bin/marvokel-app", "build/bin/binaries/ffmpeg/ffmpeg"},
       "build/bin/marvokel-app", false, "binaries/ffmpeg/ffmpeg", "src/main", "build/bin/binaries/ffmpeg/ffmpeg"},
      {"development: the nearest ancestor's development folder",
       {"repo/build/bin/marvokel-app", "repo/public/sounds/keyboard/a/press-1.mp3",
        "public/sounds/keyboard/a/press-1.mp3"},
       "repo/build/bin/marvokel-app", true, "sounds/keyboard/a/press-1.mp3", "public",
       "repo/public/sounds/keyboard/a/press-1.mp3"},
      {"development: the build-time root when the walk finds nothing",
       {"elsewhere/bin/marvokel-app", "repo/src/main/binaries/whisper/whisper"}, "elsewhere/bin/marvokel-app", true,
       "binaries/whisper/whisper", "src/main", "repo/src/main/binaries/whisper/whisper"},
      {"not development: no walk and no root",
       {"elsewhere/bin/marvokel-app", "repo/src/main/binaries/whisper/whisper", "src/main/binaries/whisper/whisper"},
       "elsewhere/bin/marvokel-app", false, "binaries/whisper/whisper", "src/main", nullptr},
      {"a parent-folder component is dropped", {"opt/bin/marvokel-app", "opt/share/secret", "opt/share/marvokel/"},
       "opt/bin/marvokel-app", false, "../secret", "src/main", nullptr},
      {"a leading slash is dropped", {"opt/bin/marvokel-app", "opt/share/marvokel/etc/x"}, "opt/bin/marvokel-app",
       false, "/etc/x", "src/main", "opt/share/marvokel/etc/x"},
      {"a folder never matches", {"opt/bin/marvokel-app", "opt/share/marvokel/daemon/marvokel-daemon/"},
       "opt/bin/marvokel-app", false, "daemon/marvokel-daemon", "src/main", nullptr},
      {"BIN in capitals is no install prefix", {"opt/BIN/marvokel-app", "opt/share/marvokel/x", "opt/BIN/x"},
       "opt/BIN/marvokel-app", false, "x", "src/main", "opt/BIN/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.add(c.files);
    LookupContext context{tree / c.executable, c.development ? std::optional(tree / "repo") : std::nullopt};
    auto found = find_resource(context, c.relative, c.development_folder);
    if (c.expected) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, tree / c.expected);
    } else {
      EXPECT_FALSE(found) << *found;
    }
  }
}

TEST(Resources, NothingIsLookedUpRelativeToTheWorkingDirectory) {
  TempTree tree;
  tree.add({"opt/bin/marvokel-app", "opt/share/marvokel/", "cwd/daemon/marvokel-daemon",
            "cwd/src/main/daemon/marvokel-daemon"});
  const fs::path before = fs::current_path();
  fs::current_path(tree / "cwd");
  auto found = find_resource(LookupContext{tree / "opt/bin/marvokel-app", std::nullopt}, "daemon/marvokel-daemon",
                             kSourceFolder);
  auto without_executable = find_resource(LookupContext{}, "daemon/marvokel-daemon", kSourceFolder);
  fs::current_path(before);
  EXPECT_FALSE(found);
  EXPECT_FALSE(without_executable);
}

TEST(Resources, ThisProcessKnowsItsExecutable) {
  auto context = current_context();
  ASSERT_TRUE(context.executable);
  EXPECT_TRUE(fs::equivalent(*context.executable, "/proc/self/exe"));
}

}  // namespace
}  // namespace marvokel::resources
