#include "app/windows/settings/NamingTokens.h"

#include <fmt/format.h>

#include "common/text/Utf8.h"

namespace marvokel::settings {
namespace {

constexpr std::size_t kMaxPatternLength = 100;

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

void remove_all(std::string& text, std::string_view token) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at)) text.erase(at, token.size());
}

}  // namespace

std::vector<NamingTokenHelp> naming_token_help(const file_naming::LocalDateTime& time) {
  return {
      {fmt::format("{:04}", time.year), "%Y", "Full year"},
      {fmt::format("{:02}", time.month), "%m", "Month (01-12)"},
      {fmt::format("{:02}", time.day), "%d", "Day (01-31)"},
      {fmt::format("{:02}", time.hour), "%H", "Hour (00-23)"},
      {fmt::format("{:02}", time.minute), "%M", "Minute (00-59)"},
      {fmt::format("{:02}", time.second), "%S", "Second (00-59)"},
      {std::string(file_naming::kScreenshotWord), "%type", "Capture type"},
  };
}

std::optional<std::string_view> naming_pattern_problem(std::string_view pattern) {
  if (text::trim_unicode_whitespace(pattern).empty()) return "Pattern cannot be empty";
  if (scalar_count(pattern) > kMaxPatternLength) return "Pattern is too long (max 100 characters)";
  std::string rest(pattern);
  for (std::string_view token : {"%type", "%Y", "%m", "%d", "%H", "%M", "%S"}) remove_all(rest, token);
  if (rest.find_first_of("/\\?*:\"<>|") != std::string::npos) return "Pattern contains invalid characters";
  return std::nullopt;
}

std::vector<TokenLine> naming_token_lines(const std::vector<NamingTokenHelp>& help) {
  std::vector<TokenLine> lines;
  for (const auto& row : help)
    lines.push_back({std::string(row.token), fmt::format("{} ({})", row.description, row.example)});
  return lines;
}

QString naming_token_tooltip(const std::vector<TokenLine>& rows, const QColor& chip_background,
                             const QColor& explanation_color) {
  QString html = "<div style='font-size:12px'><div style='font-weight:500;margin-bottom:8px'>Available tokens:</div>"
                 "<table cellspacing='0' cellpadding='0'>";
  for (const auto& row : rows) {
    html += QString("<tr><td style='padding:2px 4px;background:%1'>%2</td><td style='padding:2px 0 2px 16px;color:%3'>"
                    "%4</td></tr>")
                .arg(chip_background.name(), QString::fromStdString(row.token).toHtmlEscaped(),
                     explanation_color.name(), QString::fromStdString(row.explanation).toHtmlEscaped());
  }
  return html + "</table></div>";
}

}  // namespace marvokel::settings
