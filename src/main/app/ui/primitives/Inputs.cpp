#include "app/ui/primitives/Inputs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marvokel::primitives {
namespace {

constexpr int kLabelGap = 6;

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::vector<SelectOption> options_from_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<SelectOption> options;
  options.reserve(pairs.size());
  for (const auto& [value, label] : pairs) options.push_back({value, label});
  return options;
}

std::optional<std::string> find_option_label(const std::vector<SelectOption>& options, std::string_view key) {
  for (const auto& option : options) {
    if (option.value == key) return option.label;
  }
  return std::nullopt;
}

QLineEdit* input_with_text(const QString& text, QWidget* parent) { return new QLineEdit(text, parent); }

QComboBox* select_with_value(const std::vector<SelectOption>& options, std::string_view value, QWidget* parent) {
  auto* select = new QComboBox(parent);
  int current = -1;
  for (const auto& option : options) {
    if (current < 0 && option.value == value) current = select->count();
    select->addItem(qt(option.label), qt(option.value));
  }
  select->setCurrentIndex(current);
  return select;
}

QPlainTextEdit* multiline_input(const QString& text, QWidget* parent) {
  auto* input = new QPlainTextEdit(text, parent);
  input->setMinimumHeight(kMultilineMinHeight);
  return input;
}

QWidget* labeled_component(const QString& label, QWidget* component, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kLabelGap);
  auto* text = new QLabel(label);
  text->setBuddy(component);
  layout->addWidget(text);
  layout->addWidget(component);
  return column;
}

}  // namespace marvokel::primitives
