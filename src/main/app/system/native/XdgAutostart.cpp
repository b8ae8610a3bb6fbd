#include "app/system/native/XdgAutostart.h"

#include <cstdlib>
#include <system_error>

#include "common/files/FileIo.h"
#include "common/text/Utf8.h"

namespace marvokel::native::xdg_autostart {

std::optional<std::filesystem::path> entry_path() {
  std::filesystem::path config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The base-directory rules ignore a relative value.
  if (xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // A relative HOME would put the entry below the working folder.
    if (home == nullptr || home[0] != '/') return std::nullopt;
    config = std::filesystem::path(home) / ".config";
  }
  return config / "autostart" / kFileName;
}

std::string exec_argument(std::string_view argument) {
  // Quoting first (inside double quotes: " ` $ \ take a backslash), then the
  // string escapes of every value, which readers undo before the quoting.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  value.reserve(quoted.size() + 8);
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      case '%': value += "%%"; break;
      default: value += c;
    }
  }
  return value;
}

std::string entry_content(std::string_view executable) {
  std::string content =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Marvokel\n"
      "Exec=";
  content += exec_argument(text::sanitize_utf8(executable));
  content += "\nTerminal=false\n";
  return content;
}

bool switched_off(std::string_view content) {
  bool in_main_group = false;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    auto trim = [](std::string_view text) {
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
      return text;
    };
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      return true;
    }
  }
  return false;
}

std::expected<void, std::string> write_entry(const std::filesystem::path& file,
                                             std::string_view content) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  // Readable by the desktop's session manager like any autostart entry.
  auto written = files::write_file_atomically(file, content, temporary, 0644);
  if (!written) return std::unexpected(written.error().message());
  return {};
}


}  // namespace marvokel::native::xdg_autostart
