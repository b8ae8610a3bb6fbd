// The built export benchmark refuses a recording length it cannot use: read
// as 0 s it started a player whose test source never ends, and a run that
// never finished.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/AppProgram.h"

namespace marvokel::test {
namespace {

namespace fs = std::filesystem;

TEST(ExportBenchArguments, ALengthThatIsNoPositiveNumberIsRefusedBeforeAnythingStarts) {
  TempTree tree;
  // Stand-ins for what a run starts, each noting that it was started.
  const fs::path shims = tree / "bin";
  const fs::path started = tree / "started";
  fs::create_directories(shims);
  for (const char* program : {"ffmpeg", "ffplay", "Xvfb", "pulseaudio", "xterm", "openbox"}) {
    std::ofstream(shims / program) << "#!/bin/sh\necho \"$0\" >> '" << started.string() << "'\nexit 1\n";
    fs::permissions(shims / program, fs::perms::owner_all);
  }
  const char* path = std::getenv("PATH");
  const auto environment = environment_with({{"PATH", shims.string() + ":" + (path ? path : "/usr/bin:/bin")}});

  for (const char* seconds : {"abc", "0", "-1", "inf", "5x"}) {
    SCOPED_TRACE(seconds);
    Program bench({builtProgram("export_bench"), seconds}, environment);
    const auto status = bench.wait_exit(10s);
    ASSERT_TRUE(status) << "the benchmark did not end:\n" << bench.stop();
    EXPECT_TRUE(status->exited);
    EXPECT_NE(status->code, 0);
    EXPECT_NE(bench.stderr_text().find("usage: export_bench [seconds] [runs] [recording frame rate] [ours]"),
              std::string::npos)
        << bench.stderr_text();
    EXPECT_FALSE(fs::exists(started)) << read_or_fail(started);
  }
}

}  // namespace
}  // namespace marvokel::test
