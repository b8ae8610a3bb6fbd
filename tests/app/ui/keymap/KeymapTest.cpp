// The application keymap: keystroke texts, context predicates, and key
// presses turned into actions on the focus chain.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/ui/keymap/Keymap.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::keymap {
namespace {

TEST(KeystrokeTest, ParsesModifiersAndKeyNames) {
  struct Case {
    std::string_view text;
    Keystroke expected;
  };
  const Case cases[] = {
      {"z", {.key = "z"}},
      {"ctrl-shift-z", {.ctrl = true, .shift = true, .key = "z"}},
      {"secondary-s", {.ctrl = true, .key = "s"}},
      {"cmd-backspace", {.cmd = true, .key = "backspace"}},
      {"alt-enter", {.alt = true, .key = "enter"}},
      {"shift-f12", {.shift = true, .key = "f12"}},
      {"cmd-+", {.cmd = true, .key = "+"}},
      {"ctrl--", {.ctrl = true, .key = "-"}},
      {"ctrl-equal", {.ctrl = true, .key = "equal"}},
      {"P", {.shift = true, .key = "p"}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_keystroke(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(KeystrokeTest, RejectsUnknownNamesWithTheirText) {
  struct Case {
    std::string_view text;
    std::string_view error_part;
  };
  const Case cases[] = {
      {"", "empty"},
      {"hyper-u", "hyper"},
      {"CommandOrControl+P", "CommandOrControl+P"},
      {"ctrl-f99", "f99"},
      {"ctrl-", "''"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_keystroke(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << parsed.error();
  }
}

TEST(ContextPredicateTest, EvaluatesAgainstTheContextsOnTheFocusChain) {
  auto editor = ContextPredicate::parse("Editor && !Select && !Menu && !Input && !ListBox && !Popover");
  ASSERT_TRUE(editor.has_value());
  EXPECT_TRUE((*editor)->eval({"Editor"}));
  EXPECT_TRUE((*editor)->eval({"Editor", "Button"}));
  EXPECT_FALSE((*editor)->eval({"Editor", "Input"}));
  EXPECT_FALSE((*editor)->eval({"Editor", "Popover"}));
  EXPECT_FALSE((*editor)->eval({}));

  auto grouped = ContextPredicate::parse("(A || B) && !C");
  ASSERT_TRUE(grouped.has_value());
  EXPECT_TRUE((*grouped)->eval({"B"}));
  EXPECT_FALSE((*grouped)->eval({"B", "C"}));
  EXPECT_FALSE((*grouped)->eval({"C"}));

  for (std::string_view bad : {"", "Editor &&", "!(", "A || || B", "A B"}) {
    EXPECT_FALSE(ContextPredicate::parse(bad).has_value()) << bad;
  }
}

TEST(KeymapTest, TheLastMatchingBindingWins) {
  Keymap keymap;
  auto any = *ContextPredicate::parse("Editor");
  auto not_input = *ContextPredicate::parse("Editor && !Input");
  keymap.add_bindings({{*parse_keystroke("x"), "first", any}, {*parse_keystroke("x"), "second", not_input}});
  ASSERT_NE(keymap.match(*parse_keystroke("x"), {"Editor"}), nullptr);
  EXPECT_EQ(keymap.match(*parse_keystroke("x"), {"Editor"})->action, "second");
  EXPECT_EQ(keymap.match(*parse_keystroke("x"), {"Editor", "Input"})->action, "first");
  EXPECT_EQ(keymap.match(*parse_keystroke("y"), {"Editor"}), nullptr);
  keymap.clear();
  EXPECT_EQ(keymap.match(*parse_keystroke("x"), {"Editor"}), nullptr);
}

// A window with the context "Editor" holding a plain focusable area, a text
// field, a button and a combo box; it records the actions it is handed.
struct ContextWindow {
  QWidget window;
  QWidget* area = new QWidget(&window);
  QLineEdit* field = new QLineEdit(&window);
  QPushButton* button = new QPushButton("Press", &window);
  QComboBox* combo = new QComboBox(&window);
  std::vector<std::string> actions;

  ContextWindow() {
    window.setProperty(kKeyContextProperty, "Editor");
    area->setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(&window);
    for (QWidget* child : {area, static_cast<QWidget*>(field), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(combo)}) {
      column->addWidget(child);
    }
    set_action_handler(&window, [this](std::string_view action) {
      actions.emplace_back(action);
      return true;
    });
    window.show();
    window.activateWindow();
  }

  void focus(QWidget* child) {
    child->setFocus();
    ASSERT_TRUE(test::run_until([&] { return QApplication::focusWidget() == child; }));
  }
};

TEST(KeymapTest, KeyPressesDispatchActionsOnlyWhereTheContextHolds) {
  test::qt_app();
  Keymap keymap;
  keymap.install();
  auto editor = *ContextPredicate::parse("Editor && !Select && !Menu && !Input && !ListBox && !Popover");
  auto crop = *ContextPredicate::parse("Editor && !Select && !Menu && !Input && !ListBox && !Popover && !Button");
  keymap.add_bindings({
      {*parse_keystroke("p"), "editor::ToolPen", editor},
      {*parse_keystroke("delete"), "editor::DeleteAnnotation", editor},
      {*parse_keystroke("ctrl-z"), "editor::Undo", editor},
      {*parse_keystroke("cmd-z"), "editor::Undo", editor},
      {*parse_keystroke("enter"), "editor::ApplyCrop", crop},
      {*parse_keystroke("escape"), "editor::CancelCrop", editor},
  });
  ContextWindow w;

  struct Case {
    const char* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"area", Qt::Key_P, Qt::NoModifier, {"editor::ToolPen"}},
      {"area", Qt::Key_Delete, Qt::NoModifier, {"editor::DeleteAnnotation"}},
      {"area", Qt::Key_Z, Qt::ControlModifier, {"editor::Undo"}},
      {"area", Qt::Key_Z, Qt::MetaModifier, {"editor::Undo"}},
      {"area", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {}},
      {"area", Qt::Key_Return, Qt::NoModifier, {"editor::ApplyCrop"}},
      {"field", Qt::Key_Delete, Qt::NoModifier, {}},
      {"field", Qt::Key_P, Qt::NoModifier, {}},
      {"button", Qt::Key_Return, Qt::NoModifier, {}},
      {"button", Qt::Key_Escape, Qt::NoModifier, {"editor::CancelCrop"}},
      {"combo", Qt::Key_Delete, Qt::NoModifier, {}},
  };
  for (const auto& c : cases) {
    QWidget* target = std::string_view(c.focus) == "area"    ? w.area
                      : std::string_view(c.focus) == "field" ? static_cast<QWidget*>(w.field)
                      : std::string_view(c.focus) == "button" ? static_cast<QWidget*>(w.button)
                                                              : static_cast<QWidget*>(w.combo);
    w.focus(target);
    w.actions.clear();
    QTest::keyClick(target, c.key, c.modifiers);
    EXPECT_EQ(w.actions, c.expected) << c.focus << " key " << c.key;
  }
  // The text field still received its own keys.
  w.focus(w.field);
  QTest::keyClick(w.field, Qt::Key_P);
  EXPECT_EQ(w.field->text(), "pp");
}

TEST(KeymapTest, WidgetsOutsideTheContextGetNoAction) {
  test::qt_app();
  Keymap keymap;
  keymap.install();
  keymap.add_bindings({{*parse_keystroke("p"), "editor::ToolPen", *ContextPredicate::parse("Editor")}});
  QWidget plain;
  bool handled = false;
  set_action_handler(&plain, [&](std::string_view) { return handled = true; });
  auto* field = new QLineEdit(&plain);
  plain.show();
  plain.activateWindow();
  field->setFocus();
  ASSERT_TRUE(test::run_until([&] { return QApplication::focusWidget() == field; }));
  QTest::keyClick(field, Qt::Key_P);
  EXPECT_FALSE(handled);
  EXPECT_EQ(field->text(), "p");
}

}  // namespace
}  // namespace marvokel::keymap
