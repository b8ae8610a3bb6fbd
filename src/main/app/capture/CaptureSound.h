#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The capture sound: the desktop sound theme's camera shutter, played by
// whatever player the machine has. A missing player or sound is silent.
namespace marvokel::capture {

// A player that never ends is stopped after this long.
inline constexpr std::chrono::milliseconds kCaptureSoundTimeout{10'000};
inline constexpr const char* kShutterSound = "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga";

// The command that plays the shutter (paplay with the sound file, else
// canberra-gtk-play with its event id), or none when no player is found on
// PATH or the sound file is missing for paplay.
std::optional<std::vector<std::string>> capture_sound_command();

// Plays the sound and waits for the player to end; any failure is ignored.
// Blocks: background pool only.
void play_capture_sound();

}  // namespace marvokel::capture
