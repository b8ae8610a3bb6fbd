#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "app/editor/export/ExportSnapshot.h"
#include "app/editor/window/EditorDocument.h"

namespace marvokel::editor {
namespace {

PersistedEditorState stored_with_rectangle() {
  PersistedEditorState stored;
  stored.annotations.push_back(Annotation(Annotation::Rectangle{"ann-7", 1, 2, 10, 8, "#FF3B30", 3}));
  return stored;
}

QImage opaque_image() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The document edits, undoes and redoes with no window at all; a view, when
// one is set, is told to render after each step.
TEST(EditorDocument, EditsUndoesAndRedoesWithoutAWindow) {
  EditorDocument document("", opaque_image(), stored_with_rectangle(), {}, 1, nullptr);
  int renders = 0;
  int refreshes = 0;
  document.set_view({{}, [&] { ++renders; }, [&] { ++refreshes; }});
  const auto& s = document.state();
  EXPECT_TRUE(s.opaque);
  EXPECT_EQ(s.image_width, 40);
  EXPECT_EQ(document.next_annotation_id(), "ann-8");

  AnnotationList next = s.annotations();
  next.push_back(Annotation(Annotation::Line{"ann-8", {0, 0, 5, 5}, "#000", 2}));
  document.commit_annotations(next);
  ASSERT_EQ(s.annotations().size(), 2u);
  EXPECT_EQ(document.export_snapshot().annotations.size(), 2u);

  document.undo();
  EXPECT_EQ(s.annotations().size(), 1u);
  EXPECT_EQ(renders, 1);
  document.redo();
  EXPECT_EQ(s.annotations().size(), 2u);
  EXPECT_EQ(renders, 2);
  // At the newest step there is nothing to redo.
  document.redo();
  EXPECT_EQ(s.annotations().size(), 2u);

  document.add_layer("data:image/png;base64,", 4, 3, AttachEdge::Right);
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_EQ(s.layers[0].id, "layer-1-9");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(document.snapshot_document().layers.size(), 1u);
}

}  // namespace
}  // namespace marvokel::editor
