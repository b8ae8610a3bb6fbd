#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a later launch asks the running instance to do, and its wire form:
// the whole content of one connection, compact JSON, UTF-8, no line feed.
namespace marvokel::single_instance {

// Bring the application forward. Wire: "Activate".
struct Activate {
  bool operator==(const Activate&) const = default;
};

// Open files (absolute paths). Wire: {"OpenPaths":["/a.png"]}.
struct OpenPaths {
  std::vector<std::string> paths;
  bool operator==(const OpenPaths&) const = default;
};

// Run an intent id. Wire: {"Intent":{"id":"capture-area","extra":null}}.
struct Intent {
  std::string id;
  std::optional<std::string> extra;
  bool operator==(const Intent&) const = default;
};

using InstanceCommand = std::variant<Activate, OpenPaths, Intent>;

// Texts that are not valid UTF-8 have their bad bytes replaced by U+FFFD.
std::string encode_command(const InstanceCommand& command);

// None for anything that is not exactly one command: an unknown variant, a
// variant without its data, a wrong type, a missing "id", a variant name or
// an "id" or "extra" given twice, or anything but white space after the
// value. Inside "Intent" a missing "extra" means none and other keys are
// ignored, given twice or not.
std::optional<InstanceCommand> decode_command(std::string_view text);

}  // namespace marvokel::single_instance
