#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "app/editor/toolbar/ToolTable.h"
#include "app/editor/window/EditorState.h"
#include "app/editor/annotations/StyleChange.h"
#include "app/theme/Palette.h"
#include "app/ui/primitives/Button.h"

namespace marvokel::theme {
class ThemeProvider;
}

// The option popovers of the title bar (text, number and redaction options)
// and the pieces they are built from.
namespace marvokel::toolbar {

// Receives every option change a control sends.
using OptionCallback = std::function<void(const editor::StyleChange&)>;

// The popovers' open flags by popover id, kept by the owner across rebuilds
// (each id has its own flag, false at first).
using PopoverFlags = std::map<std::string, bool, std::less<>>;

inline constexpr std::string_view kTextPopover = "tool-option-text";
inline constexpr std::string_view kNumberPopover = "tool-option-number";
inline constexpr std::string_view kRedactPopover = "tool-option-redact";

// One popover: its trigger (element id = popover id) shows the given icon
// element and a chevron; clicking it flips the open flag. The panel
// (element id "{popover id}-panel") is a pop-up window whose closing clears
// the flag. UI thread; the provider must outlive it.
class ToolOptionsPopover : public primitives::KitButton {
  Q_OBJECT

 public:
  ToolOptionsPopover(const theme::ThemeProvider& provider, const theme::Palette& palette, editor::EditorTool tool,
                     std::string_view popover_id, QWidget* trigger_icon, const editor::StyleDefaults& style,
                     OptionCallback on_option, std::shared_ptr<PopoverFlags> flags, QWidget* parent = nullptr);

  bool is_open() const;
  // The open panel, or null.
  QWidget* panel() const { return panel_; }
  void set_open(bool open);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void build_panel();

  const theme::ThemeProvider& provider_;
  theme::Palette palette_;
  editor::EditorTool tool_;
  std::string id_;
  editor::StyleDefaults style_;
  OptionCallback on_option_;
  std::shared_ptr<PopoverFlags> flags_;
  QWidget* chevron_ = nullptr;
  QPointer<QFrame> panel_;
};

// The popover of `popover_id` ("tool-option-text", "tool-option-number",
// "tool-option-redact"); any other id gives an empty element.
QWidget* render_tool_options(const theme::ThemeProvider& provider, const theme::Palette& palette,
                             std::string_view popover_id, QWidget* trigger_icon, const editor::StyleDefaults& style,
                             OptionCallback on_option, std::shared_ptr<PopoverFlags> flags, QWidget* parent = nullptr);

// The numbering badge: a 20 px box centring a 16.67 px square in a theme
// colour, with the style's sample glyph in bold.
QWidget* number_style_badge(const theme::Palette& palette, std::string_view number_style, QWidget* parent = nullptr);

// A labelled row of the popover panel: caption on the left, control on the
// right, a bottom border.
QWidget* option_row(const theme::Palette& palette, const QString& caption, QWidget* control, QWidget* parent = nullptr);

// A list of the panel ("tool-popover" style, `width` wide): entries with
// their values and labels; the current entry is the one whose value text
// equals `current`, else the trigger shows `current` itself.
struct SelectEntry {
  std::string value;
  QString label;
};
QWidget* option_select(const theme::ThemeProvider& provider, const QString& id, const QString& name, int width,
                       const std::vector<SelectEntry>& entries, const std::string& current,
                       std::function<void(const std::string&)> on_choose, std::optional<QFont> font = std::nullopt,
                       QWidget* parent = nullptr);

// The text of a float as the lists show and compare it ("20", "0.5").
std::string number_text(double value);

}  // namespace marvokel::toolbar
