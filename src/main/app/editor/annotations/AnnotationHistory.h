#pragma once

#include <cstddef>
#include <vector>

#include "app/editor/annotations/Annotation.h"

namespace marvokel::editor {

// The undo history: whole annotation lists, copied in, and the index of the
// current one. Never empty; the index always names a snapshot.
class AnnotationHistory {
 public:
  // Starts with one snapshot: the document's list when the editor opens.
  explicit AnnotationHistory(AnnotationList initial = {});

  const AnnotationList& current() const { return snapshots_[index_]; }
  const AnnotationList& current_snapshot() const { return current(); }

  // Overwrites the current snapshot; no entry is added, redo snapshots stay.
  void replace_current(AnnotationList list);
  // Drops every snapshot after the current one, appends `list` and makes it current.
  void push(AnnotationList list);
  // Step back or forward; false when there is nothing to step to.
  bool undo();
  bool redo();

  bool can_undo() const { return index_ > 0; }
  bool can_redo() const { return index_ + 1 < snapshots_.size(); }
  std::size_t index() const { return index_; }
  std::size_t size() const { return snapshots_.size(); }

 private:
  std::vector<AnnotationList> snapshots_;
  std::size_t index_ = 0;
};

}  // namespace marvokel::editor
