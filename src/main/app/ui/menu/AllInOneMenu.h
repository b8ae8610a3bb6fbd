#pragma once

#include <functional>
#include <string>

#include "app/config/RecordingSettings.h"
#include "app/ui/menu/MenuItems.h"

namespace marvokel::config {
class SettingsStore;
}

namespace marvokel::all_in_one {

// The mode menu of the all-in-one overlay: choosing an item closes the menu
// (the menu state does that first) and then hands its mode to `choose_mode`,
// the overlay's own choice.
using ChooseMode = std::function<void(config::AllInOneMode)>;
menu::MenuItem mode_item(std::string label, config::AllInOneMode mode, ChooseMode choose_mode);
// An item given by its mode text: "record", "ocr", anything else screenshot.
menu::MenuItem mode_item(std::string label, std::string_view mode_text, ChooseMode choose_mode);

// Remembers a screenshot or recording choice (never text mode) when
// allInOne.rememberChoices is on: allInOne.lastMode and that mode's
// remembered target, through the store (the writer then saves the file).
void set_last_mode(config::SettingsStore& store, config::AllInOneMode mode, config::CaptureTarget target);

}  // namespace marvokel::all_in_one
