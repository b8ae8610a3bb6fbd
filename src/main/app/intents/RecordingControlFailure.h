#pragma once

#include <exception>
#include <string>

#include "app/daemon/DaemonError.h"

namespace marvokel::intents {

// The error's message followed by its chain of causes (nested exceptions),
// joined with ": ".
std::string error_text(const std::exception& error);
// A daemon error's text already carries its context chain that way.
std::string error_text(const daemon::DaemonError& error);

// Posts the notification "Recording control failed" with the error's text.
void report_recording_control_failure(const std::exception& error);
void report_recording_control_failure(const daemon::DaemonError& error);

}  // namespace marvokel::intents
