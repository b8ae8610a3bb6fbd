#include "app/editor/annotations/AnnotationHistory.h"

#include <utility>

namespace marvokel::editor {

AnnotationHistory::AnnotationHistory(AnnotationList initial) { snapshots_.push_back(std::move(initial)); }

void AnnotationHistory::replace_current(AnnotationList list) { snapshots_[index_] = std::move(list); }

void AnnotationHistory::push(AnnotationList list) {
  snapshots_.erase(snapshots_.begin() + std::ptrdiff_t(index_) + 1, snapshots_.end());
  snapshots_.push_back(std::move(list));
  index_ = snapshots_.size() - 1;
}

bool AnnotationHistory::undo() {
  if (!can_undo()) return false;
  --index_;
  return true;
}

bool AnnotationHistory::redo() {
  if (!can_redo()) return false;
  ++index_;
  return true;
}

}  // namespace marvokel::editor
