#include <gtest/gtest.h>

#include "app/editor/annotations/AnnotationHistory.h"

namespace marvokel::editor {
namespace {

AnnotationList list_of(std::initializer_list<const char*> ids) {
  AnnotationList list;
  for (const char* id : ids) list.push_back(Annotation::Number{id, 0, 0, 1, "1", "#f00", "small"});
  return list;
}

TEST(AnnotationHistory, UndoAndRedoWalkTheSnapshotsAndStopAtTheEnds) {
  AnnotationHistory history(list_of({}));
  history.push(list_of({"a"}));
  history.push(list_of({"a", "b"}));
  EXPECT_EQ(history.current(), list_of({"a", "b"}));
  EXPECT_FALSE(history.redo());
  EXPECT_TRUE(history.undo());
  EXPECT_TRUE(history.undo());
  EXPECT_EQ(history.current(), list_of({}));
  EXPECT_FALSE(history.undo());
  EXPECT_EQ(history.index(), 0u);
  EXPECT_TRUE(history.redo());
  EXPECT_EQ(history.current_snapshot(), list_of({"a"}));
}

TEST(AnnotationHistory, PushAfterUndoDiscardsTheUndoneSnapshots) {
  AnnotationHistory history(list_of({}));
  history.push(list_of({"a"}));
  history.push(list_of({"a", "b"}));
  history.undo();
  history.undo();
  history.push(list_of({"c"}));
  EXPECT_EQ(history.size(), 2u);
  EXPECT_FALSE(history.redo());
  EXPECT_EQ(history.current(), list_of({"c"}));
  history.undo();
  EXPECT_EQ(history.current(), list_of({}));
}

TEST(AnnotationHistory, ReplaceCurrentKeepsRedoAndAddsNoStep) {
  AnnotationHistory history(list_of({"a"}));
  history.push(list_of({"a", "b"}));
  history.undo();
  history.replace_current(list_of({"moved"}));
  EXPECT_EQ(history.size(), 2u);
  EXPECT_FALSE(history.undo());
  EXPECT_TRUE(history.redo());
  EXPECT_EQ(history.current(), list_of({"a", "b"}));
  history.undo();
  EXPECT_EQ(history.current(), list_of({"moved"}));
}

TEST(AnnotationHistory, SnapshotsAreCopiesNotShared) {
  AnnotationList working = list_of({"a"});
  AnnotationHistory history(working);
  working.front().translate(10, 10);
  history.push(working);
  history.undo();
  EXPECT_EQ(history.current().front().origin().x, 0.0);
}

}  // namespace
}  // namespace marvokel::editor
