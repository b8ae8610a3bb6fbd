#include "app/editor/text_input/InlineTextInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::editor {
namespace {

struct InputFixture : testing::Test {
  InputFixture() {
    test::qt_app();
    state = std::make_shared<InlineTextState>(U"");
    input = std::make_unique<InlineTextInput>(state);
    InlineTextStyle style;
    style.text_color = QColor(0, 0, 0);
    style.border_color = QColor(0, 0, 255);
    style.selection_color = QColor(225, 245, 225);  // light, so it never reads as the caret
    style.background = QColor(255, 255, 255);
    style.font_size = 20;
    style.zoom = 1;
    input->set_style(style);
    input->set_callbacks({[this] { ++cancels; }, [this] { ++commits; }, [this](const QString& t) { changes.push_back(t); }});
    input->set_clipboard({[this] { return clipboard; }, [this](const QString& t) { clipboard = t; }});
  }

  void press(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(input.get(), &event);
  }
  void type(const QString& text) {
    for (QChar c : text) press(0, {}, QString(c));
  }
  void input_method(const QString& preedit, const QString& commit, int cursor = -1) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isNull()) event.setCommitString(commit);
    QApplication::sendEvent(input.get(), &event);
  }

  std::shared_ptr<InlineTextState> state;
  std::unique_ptr<InlineTextInput> input;
  int cancels = 0, commits = 0;
  std::vector<QString> changes;
  std::optional<QString> clipboard;
};

TEST_F(InputFixture, TypingEditsTheTextAndReportsEachChange) {
  type("hi yo");
  EXPECT_EQ(state->qtext(), "hi yo");
  press(Qt::Key_Left);
  press(Qt::Key_Backspace);
  EXPECT_EQ(state->qtext(), "hi o");
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), "hi o");
  const auto reported = changes.size();
  press(Qt::Key_Home);
  EXPECT_EQ(state->caret(), 0u);
  EXPECT_EQ(changes.size(), reported) << "caret moves do not report a change";
  press(Qt::Key_A, Qt::ControlModifier, "\x01");
  press(Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(clipboard, QString("hi o"));
  EXPECT_EQ(state->qtext(), "");
  EXPECT_EQ(changes.back(), "");
  press(Qt::Key_Return);
  press(Qt::Key_Escape);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(cancels, 1);
}

TEST_F(InputFixture, PreeditThenCommitThroughTheInputMethod) {
  type("a");
  input_method("ni", QString(), 2);
  EXPECT_EQ(state->qtext(), "ani");
  EXPECT_EQ(state->marked(), (IndexRange{1, 3}));
  EXPECT_EQ(input->inputMethodQuery(Qt::ImSurroundingText).toString(), "ani");
  EXPECT_EQ(input->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
  // Keys other than Escape are left to the input method while composing.
  press(Qt::Key_Backspace);
  EXPECT_EQ(state->qtext(), "ani");
  input_method(QString(), QString::fromUtf8("\xE3\x81\xAB\xF0\x9F\x98\x80"));  // "に" and U+1F600
  EXPECT_EQ(state->text(), U"aに\U0001F600");
  EXPECT_FALSE(state->marked());
  EXPECT_EQ(input->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4) << "UTF-16 units";
  EXPECT_EQ(changes.back(), QString::fromUtf8("a\xE3\x81\xAB\xF0\x9F\x98\x80"));

  // Cancelling a composition removes it.
  input_method("zz", QString(), 2);
  input_method(QString(), QString());
  EXPECT_EQ(state->text(), U"aに\U0001F600");
}

TEST_F(InputFixture, MetricsFollowTheZoom) {
  const auto m = inline_text_metrics(20, 2);
  EXPECT_DOUBLE_EQ(m.font_size, 40);
  EXPECT_DOUBLE_EQ(m.caret_width, 2.4);
  EXPECT_DOUBLE_EQ(m.min_width, 14);
  EXPECT_DOUBLE_EQ(inline_text_metrics(0.1, 1).font_size, 1);
  EXPECT_DOUBLE_EQ(inline_text_metrics(100, 1).caret_width, 3);
  EXPECT_DOUBLE_EQ(inline_text_metrics(100, 1).min_width, 24);

  InlineTextStyle style = input->style();
  style.zoom = 2;
  style.x = 10;
  style.y = 20;
  style.padding_x = 4;
  style.padding_y = 2;
  input->set_style(style);
  EXPECT_EQ(input->offset_in_image(), QPointF(20 - 4 - 1.5, 40 - 2 - 1.5));
  EXPECT_GE(input->line_height(), 40);
  EXPECT_EQ(input->text_rect().topLeft(), QPointF(1.5 + 4, 1.5 + 2));
  // Empty text: at least the minimum width plus the caret.
  EXPECT_DOUBLE_EQ(input->text_rect().width(), 14 + 2.4 + 2);
}

TEST_F(InputFixture, ClickPlacesTheCaretNearestThePointer) {
  type("abcdef");
  const double x_of_3 = input->x_for_index(3);
  EXPECT_GT(x_of_3, input->x_for_index(2));
  EXPECT_EQ(input->index_at(x_of_3 + 1), 3u);
  EXPECT_EQ(input->index_at(-10), 0u);
  EXPECT_EQ(input->index_at(1e6), 6u);
}

TEST(CaretBlink, OpacityOverOneSecond) {
  const std::vector<std::pair<double, double>> cases = {{0, 1}, {0.1, 0.5}, {0.2, 0}, {0.45, 0}, {0.6, 0.5}, {0.7, 1},
                                                         {0.95, 1}, {1.1, 0.5}};
  for (auto [t, expected] : cases) EXPECT_NEAR(caret_opacity(t), expected, 1e-9) << t;
}

TEST_F(InputFixture, CaretShowsOnlyWithFocusAndNoSelection) {
  type("mm");
  QWidget host;
  input->setParent(&host);
  host.resize(300, 100);
  host.show();
  host.activateWindow();
  input->setFocus();
  ASSERT_TRUE(test::run_until([&] { return input->hasFocus(); }));
  const auto caret_column = [&] {
    const QImage shot = input->grab().toImage();
    const QRectF area = input->text_rect();
    const int x = int(area.x() + input->x_for_index(2) + input->caret_width() / 2);
    // The caret is 1.5 pixels wide at a fractional x: darkest of its columns.
    int darkest = 255;
    for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, qGray(shot.pixel(x + dx, int(area.center().y()))));
    return darkest;
  };
  constexpr int kCaretDark = 80;
  EXPECT_LT(caret_column(), kCaretDark) << "caret at full opacity right after an edit";
  press(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_GT(caret_column(), 200) << "no caret while a selection exists";
  press(Qt::Key_End);
  EXPECT_LT(caret_column(), kCaretDark);
  input->clearFocus();
  ASSERT_TRUE(test::run_until([&] { return !input->hasFocus(); }));
  EXPECT_GT(caret_column(), 200) << "no caret without focus";
  input->setParent(nullptr);
}

}  // namespace
}  // namespace marvokel::editor
