#include "app/ui/menu/AllInOneMenu.h"

#include "app/config/SettingsStore.h"

namespace marvokel::all_in_one {
namespace {

const char* target_text(config::CaptureTarget target) {
  switch (target) {
    case config::CaptureTarget::Window: return "window";
    case config::CaptureTarget::Screen: return "screen";
    case config::CaptureTarget::Area: break;
  }
  return "area";
}

}  // namespace

menu::MenuItem mode_item(std::string label, config::AllInOneMode mode, ChooseMode choose_mode) {
  return menu::MenuItem{.label = std::move(label), .action = [mode, choose = std::move(choose_mode)] {
                          if (choose) choose(mode);
                        }};
}

menu::MenuItem mode_item(std::string label, std::string_view mode_text, ChooseMode choose_mode) {
  return mode_item(std::move(label), config::all_in_one_mode_from_str(mode_text), std::move(choose_mode));
}

void set_last_mode(config::SettingsStore& store, config::AllInOneMode mode, config::CaptureTarget target) {
  if (mode == config::AllInOneMode::Ocr || !store.snapshot().all_in_one.remember_choices) return;
  store.update([&](config::SettingsConfig& settings) {
    auto& section = settings.all_in_one;
    if (mode == config::AllInOneMode::Record) {
      section.last_mode = "record";
      section.last_targets.record = target_text(target);
    } else {
      section.last_mode = "screenshot";
      section.last_targets.screenshot = target_text(target);
    }
  });
}

}  // namespace marvokel::all_in_one
