#pragma once

// A stand-in for the transcriber that holds a transcription where a test
// wants it: it writes `before` to its error output (log lines, a progress
// mention), waits until the test releases it, then writes `after`, the
// transcript the test gave (if any) where the transcription asked for it,
// and exits with `status`. The transcription finds it through
// MARVOKEL_WHISPER_PATH while the object lives.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/video/transcription/Transcription.h"
#include "support/MediaFixtures.h"
#include "support/ScopedEnv.h"

namespace marvokel::video_editor::test_support {

class GatedTranscriber {
 public:
  // A run never released goes on by itself after `hold_limit` seconds, so no
  // transcriber is left waiting after a failed test.
  GatedTranscriber(const std::filesystem::path& folder, const std::string& before, const std::string& after,
                   int status, int hold_limit = 60)
      : program_(folder / "gated-whisper"),
        gate_(folder / "gated-whisper.gate"),
        transcript_(folder / "gated-whisper.json") {
    std::filesystem::create_directories(folder);
    EXPECT_EQ(::mkfifo(gate_.c_str(), 0600), 0) << gate_;
    const std::string transcript = test::shell_quote(transcript_.string());
    std::ofstream(program_) << "#!/bin/sh\n"
                            // The output base follows -of.
                            << "base=''; previous=''\n"
                            << "for a in \"$@\"; do [ \"$previous\" = -of ] && base=\"$a\"; previous=\"$a\"; done\n"
                            << "printf '%s' " << test::shell_quote(before) << " >&2\n"
                            << "timeout " << hold_limit << " cat " << test::shell_quote(gate_.string())
                            << " > /dev/null\n"
                            << "printf '%s' " << test::shell_quote(after) << " >&2\n"
                            << "if [ -f " << transcript << " ]; then cp " << transcript << " \"$base.json\"; fi\n"
                            << "exit " << status << "\n";
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    env_.emplace(std::string(transcription::kWhisperPathEnv), program_.string());
  }

  // A run still held goes on; nothing waits when none is there.
  ~GatedTranscriber() {
    if (const int fd = ::open(gate_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
  }

  GatedTranscriber(const GatedTranscriber&) = delete;
  GatedTranscriber& operator=(const GatedTranscriber&) = delete;

  // What the held run writes as its transcript (whisper's JSON) once
  // released.
  void set_transcript(const std::string& json) { EXPECT_TRUE(std::ofstream(transcript_) << json); }

  // Lets the held run go on: waits until it is at the gate (call once its
  // `before` output has been seen).
  void release() {
    const int fd = ::open(gate_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }

 private:
  std::filesystem::path program_;
  std::filesystem::path gate_;
  std::filesystem::path transcript_;
  std::optional<test::ScopedEnv> env_;
};

}  // namespace marvokel::video_editor::test_support
