#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "app/system/single_instance/InstanceCommand.h"

// The second instance's side: its command line as one command, sent to the
// running instance.
namespace marvokel::single_instance {

// `args` starts with the program path. No argument: Activate. "--intent" id
// [extra]: Intent (Activate without an id). Otherwise every argument that
// does not begin with "--" and names an existing file (directly or as a file
// URL) goes into OpenPaths, in argument order; none: Activate.
//
// The running instance has a working folder of its own, so relative paths
// are made absolute here: the files in OpenPaths, and the path that
// "open-in-video-editor" takes as its extra. Arguments that are not UTF-8
// cannot travel in the command and are left out.
InstanceCommand build_command(std::span<const std::string> args);

// Connects to "marvokel-app.sock" in the config folder (resolved afresh) and
// writes the command; any failure is silent.
void send_command(const InstanceCommand& command);

// The same, to the socket at `socket_path`.
void send_command_to(const std::filesystem::path& socket_path, const InstanceCommand& command);

}  // namespace marvokel::single_instance
