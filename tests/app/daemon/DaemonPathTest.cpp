// Which daemon the app starts.
#include "app/daemon/DaemonPath.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/DaemonProcess.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

TEST(DaemonPath, FirstMatchWins) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> files;
    std::optional<std::string> override_path;  // below the tree
    bool development;
    const char* expected;  // below the tree
  };
  const Case cases[] = {
      {"the override when it exists", {"opt/bin/marvokel-app", "opt/bin/marvokel-daemon", "mine/daemon"},
       "mine/daemon", false, "mine/daemon"},
      {"a missing override is passed over", {"opt/bin/marvokel-app", "opt/bin/marvokel-daemon"}, "mine/none", false,
       "opt/bin/marvokel-daemon"},
      {"beside the executable before the resources",
       {"opt/bin/marvokel-app", "opt/bin/marvokel-daemon", "opt/share/marvokel/daemon/marvokel-daemon"},
       std::nullopt, false, "opt/bin/marvokel-daemon"},
      {"the installed resources", {"opt/bin/marvokel-app", "opt/share/marvokel/daemon/marvokel-daemon"},
       std::nullopt, false, "opt/share/marvokel/daemon/marvokel-daemon"},
      {"installed with nothing found: the missing file beside the executable",
       {"opt/bin/marvokel-app", "opt/share/marvokel/", "src/main/daemon/marvokel-daemon"}, std::nullopt, false,
       "opt/bin/marvokel-daemon"},
      {"development with nothing found: the checkout's path", {"opt/bin/marvokel-app"}, std::nullopt, true,
       "repo/src/main/daemon/marvokel-daemon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.add(c.files);
    resources::LookupContext context{tree / "opt/bin/marvokel-app",
                                     c.development ? std::optional(tree / "repo") : std::nullopt};
    std::optional<std::string> override_path;
    if (c.override_path) override_path = (tree / *c.override_path).string();
    const fs::path chosen = resolve_daemon_path(context, override_path);
    EXPECT_EQ(chosen, tree / c.expected);
    EXPECT_TRUE(chosen.is_absolute());
  }
}

TEST(DaemonPath, ThisBuildFindsTheOverrideOrTheDaemonBesideIt) {
  ::setenv(std::string(kDaemonPathVariable).c_str(), "/nonexistent/daemon", 1);
  EXPECT_EQ(resolve_daemon_path(), fs::path(test::builtProgram("marvokel-daemon")));
  TempTree tree;
  tree.add({"my-daemon"});
  ::setenv(std::string(kDaemonPathVariable).c_str(), (tree / "my-daemon").c_str(), 1);
  EXPECT_EQ(resolve_daemon_path(), tree / "my-daemon");
  ::unsetenv(std::string(kDaemonPathVariable).c_str());
}

}  // namespace
}  // namespace marvokel::daemon
