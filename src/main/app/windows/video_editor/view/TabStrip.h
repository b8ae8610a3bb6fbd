#pragma once

#include <array>
#include <functional>
#include <string>

#include <QWidget>

#include "app/theme/Palette.h"

namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::primitives {
class KitButton;
}

namespace marvokel::video_editor {

// The label and icon of each sidebar tab, in strip order.
struct TabLook {
  const char* label;
  const char* icon;
};
const std::array<TabLook, 10>& sidebar_tab_looks();

struct TabStripInputs {
  int current = 0;
  bool sidebar_open = true;
  std::array<std::string, 10> shortcut_keys;  // the user's key per tab
  bool operator==(const TabStripInputs&) const = default;
};

// The 40 px column of tab buttons at the window's right edge
// ("video-tab-{name}"). A click reports the tab index. UI thread.
class TabStrip : public QWidget {
  Q_OBJECT

 public:
  TabStrip(const theme::ThemeProvider& provider, const theme::Palette& palette, std::function<void(int)> on_select,
           QWidget* parent = nullptr);

  void refresh(const TabStripInputs& inputs);
  primitives::KitButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  theme::Palette palette_;
  std::function<void(int)> on_select_;
  std::array<primitives::KitButton*, 10> buttons_{};
  TabStripInputs inputs_;
  bool first_ = true;
};

}  // namespace marvokel::video_editor
