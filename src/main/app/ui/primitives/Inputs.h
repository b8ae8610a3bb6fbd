#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace marvokel::primitives {

struct SelectOption {
  std::string value;
  std::string label;
};

// Options in the order of the (value, label) pairs.
std::vector<SelectOption> options_from_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);
// The label of the first option whose value equals `key` exactly.
std::optional<std::string> find_option_label(const std::vector<SelectOption>& options, std::string_view key);

QLineEdit* input_with_text(const QString& text, QWidget* parent = nullptr);
// A select of `options` showing `value` (nothing chosen when no option has
// it); each item carries its value as user data.
QComboBox* select_with_value(const std::vector<SelectOption>& options, std::string_view value,
                             QWidget* parent = nullptr);

inline constexpr int kMultilineMinHeight = 76;
QPlainTextEdit* multiline_input(const QString& text, QWidget* parent = nullptr);

// `label` over a large component.
QWidget* labeled_component(const QString& label, QWidget* component, QWidget* parent = nullptr);

}  // namespace marvokel::primitives
