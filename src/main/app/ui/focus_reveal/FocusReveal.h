#pragma once

#include <optional>

#include <QScrollArea>

class QVBoxLayout;

namespace marvokel::focus_reveal {

// Along one axis: the new start of the visible range that brings the child
// into view (its start at the range's start when it begins before it, else
// its end at the range's end when it ends after it); none when no scrolling
// is needed.
std::optional<int> reveal_start(int visible_start, int visible_length, int child_start, int child_length);

// A scrolling box (element id "preview-focus-reveal") whose children are laid
// out in a column; when focus moves to a child while the window is active,
// the child is scrolled into view on both axes.
class PreviewFocusReveal : public QScrollArea {
  Q_OBJECT

 public:
  explicit PreviewFocusReveal(QWidget* parent = nullptr);
  QVBoxLayout* column() const;
  // Scrolls `child` (a descendant of the content) into view.
  void reveal(QWidget* child);

 private:
  QWidget* content_;
};

}  // namespace marvokel::focus_reveal
