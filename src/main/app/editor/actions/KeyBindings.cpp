#include "app/editor/actions/KeyBindings.h"

#include <array>

#include <fmt/format.h>

#include "app/config/SettingsStore.h"
#include "app/config/ShortcutsConfig.h"
#include "app/editor/toolbar/ToolTable.h"
#include "app/state/AppContext.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::actions {
namespace {

using editor::EditorAction;

struct FixedBinding {
  std::string_view keystroke;
  EditorAction action;
  bool crop_apply_context = false;
};

// The ctrl- forms, then the cmd- forms: both are bound on every platform.
// Ctrl+Y redoes beside Ctrl+Shift+Z, as Linux programs have it.
constexpr std::array<FixedBinding, 29> kFixedBindings{{
    {"ctrl-z", EditorAction::Undo},
    {"ctrl-shift-z", EditorAction::Redo},
    {"ctrl-y", EditorAction::Redo},
    {"ctrl-c", EditorAction::CopyAnnotation},
    {"ctrl-x", EditorAction::CutAnnotation},
    {"ctrl-v", EditorAction::PasteAnnotation},
    {"ctrl-a", EditorAction::SelectAllAnnotations},
    {"delete", EditorAction::DeleteAnnotation},
    {"backspace", EditorAction::DeleteAnnotation},
    {"ctrl-s", EditorAction::SaveScreenshot},
    {"ctrl-equal", EditorAction::ZoomIn},
    {"ctrl-minus", EditorAction::ZoomOut},
    {"ctrl-0", EditorAction::ZoomReset},
    {"ctrl-p", EditorAction::PrintScreenshot},
    {"ctrl-backspace", EditorAction::DeleteScreenshot},
    {"enter", EditorAction::ApplyCrop, true},
    {"escape", EditorAction::CancelCrop},
    {"cmd-z", EditorAction::Undo},
    {"cmd-shift-z", EditorAction::Redo},
    {"cmd-c", EditorAction::CopyAnnotation},
    {"cmd-x", EditorAction::CutAnnotation},
    {"cmd-v", EditorAction::PasteAnnotation},
    {"cmd-a", EditorAction::SelectAllAnnotations},
    {"cmd-s", EditorAction::SaveScreenshot},
    {"cmd-equal", EditorAction::ZoomIn},
    {"cmd-minus", EditorAction::ZoomOut},
    {"cmd-0", EditorAction::ZoomReset},
    {"cmd-p", EditorAction::PrintScreenshot},
    {"cmd-backspace", EditorAction::DeleteScreenshot},
}};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> convert_key(std::string_view part) {
  const std::string key = ascii_lower(part);
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) return key;
  if (key.size() >= 2 && key[0] == 'f' &&
      key.find_first_not_of("0123456789", 1) == std::string::npos) {
    return key;
  }
  if (key == "return" || key == "enter") return "enter";
  if (key == "esc" || key == "escape") return "escape";
  if (key == "plus") return "+";
  for (std::string_view same : {"space", "tab", "backspace", "delete", "insert", "home", "end", "pageup", "pagedown",
                                "up", "down", "left", "right"}) {
    if (key == same) return key;
  }
  return std::nullopt;
}

std::optional<std::string_view> convert_modifier(std::string_view part) {
  const std::string name = ascii_lower(part);
  if (name == "alt" || name == "option") return "alt";
  if (name == "ctrl" || name == "control") return "ctrl";
  if (name == "shift") return "shift";
  if (name == "cmd" || name == "command" || name == "super" || name == "meta") return "cmd";
  if (name == "commandorcontrol" || name == "cmdorctrl" || name == "commandorctrl" || name == "cmdorcontrol") {
    return "secondary";
  }
  return std::nullopt;
}

std::shared_ptr<const keymap::ContextPredicate> parse_constant(std::string_view text) {
  // The context texts are constants of this file; they always parse.
  return *keymap::ContextPredicate::parse(text);
}

}  // namespace

std::optional<keymap::KeyBinding> try_key_binding(std::string_view keystroke, EditorAction action,
                                                  const std::shared_ptr<const keymap::ContextPredicate>& context) {
  auto parsed = keymap::parse_keystroke(keystroke);
  if (!parsed) {
    log::warning("shortcuts", "ignoring invalid '{}' keystroke: {}", keystroke, parsed.error());
    return std::nullopt;
  }
  return keymap::KeyBinding{std::move(*parsed), std::string(editor::action_name(action)), context};
}

std::optional<std::string> accelerator_to_keystroke(std::string_view accelerator) {
  const std::string_view trimmed = text::trim_unicode_whitespace(accelerator);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    if (i == trimmed.size() || trimmed[i] == '+') {
      parts.push_back(trimmed.substr(start, i - start));
      start = i + 1;
    }
  }
  auto key = convert_key(parts.back());
  if (!key) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto modifier = convert_modifier(parts[i]);
    if (!modifier) return std::nullopt;
    out += *modifier;
    out += '-';
  }
  return out + *key;
}

std::vector<keymap::KeyBinding> editor_key_bindings(const config::ShortcutsConfig& shortcuts) {
  const auto editor_context = parse_constant(kEditorContext);
  std::vector<keymap::KeyBinding> bindings;
  for (const auto& info : toolbar::tool_table()) {
    const std::string& keystroke = toolbar::tool_shortcut(shortcuts.editor, info.index);
    if (keystroke.empty()) continue;
    if (auto binding = try_key_binding(keystroke, editor::tool_action(info.index), editor_context)) {
      bindings.push_back(std::move(*binding));
    }
  }
  const std::string_view upload = text::trim_unicode_whitespace(shortcuts.editor_actions.upload_to_cloud);
  if (!upload.empty()) {
    if (auto keystroke = accelerator_to_keystroke(upload)) {
      if (auto binding = try_key_binding(*keystroke, EditorAction::CloudUpload, editor_context)) {
        bindings.push_back(std::move(*binding));
      }
    }
  }
  for (const auto& fixed : kFixedBindings) {
    const auto context = fixed.crop_apply_context
                             ? parse_constant(fmt::format("{} && !Button", kEditorContext))
                             : parse_constant(kEditorContext);
    bindings.push_back(keymap::KeyBinding{*keymap::parse_keystroke(fixed.keystroke),
                                          std::string(editor::action_name(fixed.action)), context});
  }
  return bindings;
}

keymap::Keymap& application_keymap(state::AppContext& context) {
  if (!context.keymap) {
    context.keymap = std::make_unique<keymap::Keymap>();
    context.keymap->install();
  }
  return *context.keymap;
}

void bind_editor_keys(state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  const config::ShortcutsConfig shortcuts =
      settings ? settings->store()->snapshot().shortcuts : config::ShortcutsConfig{};
  application_keymap(context).add_bindings(editor_key_bindings(shortcuts));
}

void rebind_keys(state::AppContext& context) {
  application_keymap(context).clear();
  bind_editor_keys(context);
}

}  // namespace marvokel::actions
