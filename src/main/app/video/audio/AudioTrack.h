#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/video/audio/PcmStore.h"

// The video editor's audio: PCM buffers (signed 16-bit, 48000 frames per
// second, two channels interleaved; every length is in samples unless it says
// frames) and the placed audio clips that the export mixes and the preview
// plays.
namespace marvokel::audio {

inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 2;


// What a track is: its gain comes from the project by kind. `Keyboard` only
// labels the synthesised click buffer; the track list never produces it.
struct AudioTrackKind {
  enum class Tag { System, Microphone, Keyboard, Music };
  Tag tag = Tag::System;
  std::string music_id;  // the music clip's id; empty for the other kinds

  static AudioTrackKind system() { return {Tag::System, {}}; }
  static AudioTrackKind microphone() { return {Tag::Microphone, {}}; }
  static AudioTrackKind keyboard() { return {Tag::Keyboard, {}}; }
  static AudioTrackKind music(std::string id) { return {Tag::Music, std::move(id)}; }
  bool operator==(const AudioTrackKind&) const = default;
};

// One placed audio clip of the output timeline.
struct AudioTrack {
  std::string id;
  std::filesystem::path path;  // the file to decode
  AudioTrackKind kind;
  double start_time = 0;  // output seconds where the clip begins
  double end_time = 0;
  double original_duration = 0;  // seconds of the whole source file
  double trim_start = 0;         // seconds cut from the source's start
  double trim_end = 0;           // seconds cut from the source's end
  double speed = 1;
  bool recorded = false;  // system audio or microphone (not a music file)
  bool operator==(const AudioTrack&) const = default;
};

// Any audio or video file as PCM, through FFmpeg (blocks up to
// kDecodeTimeLimit). Nothing on any failure: not a regular file, FFmpeg
// missing or failing, no audio stream, time-out.
std::optional<PcmBuffer> decode_pcm(const std::filesystem::path& path);
// The same into a store on disk (PcmStoreWriter): what the editor keeps of
// its sound files. Null on the same failures, or when the disk fails.
SharedPcm decode_pcm_store(const std::filesystem::path& path);

}  // namespace marvokel::audio
