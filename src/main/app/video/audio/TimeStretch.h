#pragma once

#include <cstdint>
#include <span>

#include <functional>

#include "app/video/audio/AudioTrack.h"
#include "app/video/audio/TrackTiming.h"

namespace marvokel::audio {

inline constexpr double kMinSpeed = 0.05;
inline constexpr double kMaxSpeed = 20.0;

// The stereo samples played `speed` times as fast with their pitch kept
// (waveform-similarity overlap-add): the output lasts the input's duration
// divided by the speed (clamped to [kMinSpeed, kMaxSpeed]).
PcmBuffer time_stretch(std::span<const std::int16_t> samples, double speed);

// The same for `range` of a store, read and written a window at a time: a
// store of its own (on disk unless no scratch file can be made), or null
// when the disk fails.
SharedPcm time_stretch_store(const PcmStore& source, SampleRange range, double speed);

// Takes stretched samples in order; false stops the stretch.
using StretchSink = std::function<bool(std::span<const std::int16_t>)>;

// Sum of a[i] * b[i] in 64 bits; vectorised when the processor has AVX2,
// with exactly the plain loop's result.
std::int64_t dot_product(std::span<const std::int16_t> a, std::span<const std::int16_t> b);
std::int64_t dot_product_scalar(std::span<const std::int16_t> a, std::span<const std::int16_t> b);

}  // namespace marvokel::audio
