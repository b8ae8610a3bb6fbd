#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "app/ui/primitives/Button.h"

namespace marvokel::theme {
class ThemeProvider;
}

// A drop-down list control of the title bar and the option popovers: a
// trigger button (element id = the list id) with custom content, and a
// pop-up list of entries, each a label with an optional preview and a picked
// mark. Choosing an entry closes the list and runs its click handler. UI
// thread.
namespace marvokel::toolbar {

struct ListEntry {
  QString label;
  // Makes the preview shown beside the label (element id
  // "{list id}-content-{index}"); none for a label alone.
  std::function<QWidget*()> preview{};
  bool picked = false;
  std::function<void()> on_click{};
  // Draws the label in this font (family and weight), when set.
  std::optional<QFont> font{};
};

inline constexpr int kCheckSize = 10;

class OptionList : public primitives::KitButton {
  Q_OBJECT

 public:
  // `style` names the select style ("toolbar", "tool-popover"); `name` is the
  // list's name text, shown as its tooltip; `trigger` becomes the trigger's
  // content. The provider must outlive the list.
  OptionList(const theme::ThemeProvider& provider, const QString& id, std::string style, const QString& name,
             QWidget* trigger, std::vector<ListEntry> entries, QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  const std::vector<ListEntry>& entries() const { return entries_; }

  // The open list (element id "{list id}-list"), or null.
  QWidget* list() const { return list_; }
  void open_list();
  // Parses the index text of a list item and runs that entry's handler.
  void confirm(const QString& index_text);

 private:
  const theme::ThemeProvider& provider_;
  std::string style_;
  QString name_;
  std::vector<ListEntry> entries_;
  QPointer<QWidget> list_;
};

}  // namespace marvokel::toolbar
