#pragma once

#include <string_view>

class QWidget;

// The About page of the settings window: name, version, update status and
// the project's links.
namespace marvokel::settings {

class SettingsWindow;


QWidget* build_about_page(SettingsWindow& window);

// The download's whole percent shown under the bar: rounded down, NaN as 0.
int download_percent(float progress);

}  // namespace marvokel::settings
