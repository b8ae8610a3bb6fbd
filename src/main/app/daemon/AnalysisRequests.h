#pragma once

#include <cstdint>
#include <string>

#include "app/daemon/DaemonClient.h"
#include "common/json/JsonFwd.h"

// The daemon requests of the capture flows that analyse a captured image
// ("ocr", "qrcode") and of the timer's countdown control ("timer-control").
// All are blocking: check_running, then request with the client's reply
// time-out. Call them from background jobs only.
namespace marvokel::daemon {

struct OcrRecognizeResult {
  std::string text;
};

struct QrDetectResult {
  std::string payload;
};

// ocr "recognize" with {"imagePath"}.
DaemonResult<OcrRecognizeResult> recognize_text(DaemonClient& client, const std::string& image_path);
// qrcode "detect" with {"imagePath"}.
DaemonResult<QrDetectResult> detect_qr_code(DaemonClient& client, const std::string& image_path);

// Readers of the two replies: the field must be present and a string.
DaemonResult<OcrRecognizeResult> read_ocr_reply(const json::Json& reply);
DaemonResult<QrDetectResult> read_qr_reply(const json::Json& reply);

// Where and how the countdown control shows: its top-left point in global
// top-left coordinates, seconds to count and two colour texts ("#rrggbb").
struct TimerControlShow {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t duration_s = 0;
  std::string color;
  std::string foreground_color;
};

// The "show" params, keys in the daemon's documented order.
json::Json timer_control_show_json(const TimerControlShow& show);
// timer-control "show"; the reply's content is not used.
DaemonResult<void> show_timer_control(DaemonClient& client, const TimerControlShow& show);
// timer-control "hide" with no params, sent only while the daemon runs
// (it never starts one); succeeds without a request otherwise.
DaemonResult<void> hide_timer_control(DaemonClient& client);

}  // namespace marvokel::daemon
