#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Small movies made at test time with the real ffmpeg, and looks at the
// FFmpeg processes a test started.
namespace marvokel::test {

// Runs `ffmpeg -y -hide_banner -loglevel error <arguments> <out>`; adds a
// test failure and returns false when it fails.
bool make_media(const std::filesystem::path& out, const std::string& arguments);

// A lavfi source encoded into `out` with `codec_arguments`, e.g.
// make_movie(p, "testsrc=s=64x48:r=10:d=2", "-c:v libx264 -pix_fmt yuv420p").
bool make_movie(const std::filesystem::path& out, const std::string& lavfi_source,
                const std::string& codec_arguments);

// A gray movie whose frame n has the luma n * kTimeCodeStep (lossless FFV1
// in Matroska), so the frame shown at a time can be read back from a pixel.
inline constexpr int kTimeCodeStep = 8;
bool make_time_coded_movie(const std::filesystem::path& out, int width, int height, int rate, double seconds);
// The frame number a BGRA pixel of such a movie shows.
int time_code_of(const unsigned char* bgra_pixel);

// Child processes of this process running `command` (as /proc names them).
std::vector<pid_t> children_named(const std::string& command);
// Waits until the process has ended (true), or `limit` passed (false).
bool wait_process_end(pid_t pid, std::chrono::milliseconds limit);
// False once the process is gone or a zombie.
bool process_alive(pid_t pid);
// True for this process and the processes it started, at any depth.
bool started_by_this_process(pid_t pid);

// Single-quoted for /bin/sh.
std::string shell_quote(const std::string& text);

}  // namespace marvokel::test
