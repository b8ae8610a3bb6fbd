#pragma once

#include <string_view>

class QWidget;

// The About page of the settings window: name, version, update status and
// the project's links.
namespace marvokel::settings {

class SettingsWindow;

inline constexpr std::string_view kRunningVersion = "1.0.7";

QWidget* build_about_page(SettingsWindow& window);

}  // namespace marvokel::settings
