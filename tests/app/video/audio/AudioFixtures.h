#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/CommandOutput.h"

namespace marvokel::test {

// Makes a media file with FFmpeg's lavfi sources (e.g. "sine=frequency=440:duration=1").
inline void make_media(const std::filesystem::path& out, const std::string& lavfi_input,
                       const std::string& extra_args = "") {
  const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i '" + lavfi_input + "' " +
                              extra_args + " '" + out.string() + "' 2>&1";
  const CommandResult result = command_output(command);
  ASSERT_EQ(result.status, 0) << command << "\n" << result.out;
}

}  // namespace marvokel::test
