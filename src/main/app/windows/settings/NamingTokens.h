#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QString>

#include "app/util/file_naming/FileNaming.h"

// The tokens of the file naming pattern, explained with what each gives at
// a given time, and the check of a pattern the user typed.
namespace marvokel::settings {

struct NamingTokenHelp {
  std::string example;
  std::string_view token;
  std::string_view description;
};

// The seven tokens in order (%Y %m %d %H %M %S %type) with their examples
// at `time`.
std::vector<NamingTokenHelp> naming_token_help(const file_naming::LocalDateTime& time);

// The message a pattern gets under its field, or none when it is valid:
// empty once trimmed, longer than 100 characters, or holding one of / \ ? *
// : " < > | outside its tokens.
std::optional<std::string_view> naming_pattern_problem(std::string_view pattern);

struct TokenLine {
  std::string token;
  std::string explanation;
};

// The rich-text body of the "Available tokens:" tooltip: the heading, then
// each token in a chip beside its explanation.
QString naming_token_tooltip(const std::vector<TokenLine>& rows, const QColor& chip_background,
                             const QColor& explanation_color);

// The tooltip rows of the token table: the token and "{description} ({example})".
std::vector<TokenLine> naming_token_lines(const std::vector<NamingTokenHelp>& help);

}  // namespace marvokel::settings
