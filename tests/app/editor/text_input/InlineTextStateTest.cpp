#include "app/editor/text_input/InlineTextState.h"

#include <gtest/gtest.h>

namespace marvokel::editor {
namespace {

InlineKeyInput key(InlineKey k, bool shift = false, bool alt = false, bool primary = false) {
  return InlineKeyInput{k, shift, alt, primary};
}

struct FakeClipboard {
  std::optional<QString> content;
  InlineClipboard port() {
    return InlineClipboard{[this] { return content; }, [this](const QString& t) { content = t; }};
  }
};

TEST(InlineTextIndices, Utf16AndScalarIndicesConvertBothWays) {
  // "a", U+1F600 (a surrogate pair), "é", U+20000 (a pair), "z"
  const std::u32string text = U"a\U0001F600\u00E9\U00020000z";
  const std::vector<std::pair<std::size_t, std::size_t>> index_to_units = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}};
  for (auto [index, units] : index_to_units) {
    EXPECT_EQ(index_to_utf16(text, index), units) << index;
    EXPECT_EQ(utf16_to_index(text, units), index) << units;
  }
  EXPECT_EQ(utf16_to_index(text, 2), 1u) << "inside a pair counts as its start";
  EXPECT_EQ(utf16_to_index(text, 99), 5u);
  EXPECT_EQ(index_to_utf16(text, 99), 7u);
  EXPECT_EQ(to_u32(to_qstring(text)), text);
}

TEST(InlineTextEditing, SanitisesLineBreaks) {
  EXPECT_EQ(sanitize_inline_text(U"a\r\nb\nc\rd"), U"a b cd");
  InlineTextState state(U"x\ny");
  EXPECT_EQ(state.text(), U"x y");
}

TEST(InlineTextEditing, BackspaceAndDeleteVariants) {
  struct Case {
    const char* name;
    std::u32string text;
    std::size_t caret;
    InlineKeyInput input;
    std::u32string expected;
    std::size_t expected_caret;
    KeyOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"backspace", U"hello world", 11, key(InlineKey::backspace), U"hello worl", 10, KeyOutcome::changed},
      {"backspace at start", U"hi", 0, key(InlineKey::backspace), U"hi", 0, KeyOutcome::handled},
      {"alt backspace keeps the space", U"hello world", 11, key(InlineKey::backspace, false, true), U"hello ", 6,
       KeyOutcome::changed},
      {"alt backspace over trailing spaces", U"ab cd  ", 7, key(InlineKey::backspace, false, true), U"ab ", 3,
       KeyOutcome::changed},
      {"primary backspace", U"hello world", 8, key(InlineKey::backspace, false, false, true), U"rld", 0,
       KeyOutcome::changed},
      {"primary alt backspace", U"hello world", 8, key(InlineKey::backspace, false, true, true), U"rld", 0,
       KeyOutcome::changed},
      {"delete", U"abc", 1, key(InlineKey::del), U"ac", 1, KeyOutcome::changed},
      {"delete at end", U"abc", 3, key(InlineKey::del), U"abc", 3, KeyOutcome::handled},
      {"alt delete to next word start", U"ab cd ef", 1, key(InlineKey::del, false, true), U"acd ef", 1,
       KeyOutcome::changed},
      {"backspace over a pair", U"a\U0001F600", 2, key(InlineKey::backspace), U"a", 1, KeyOutcome::changed},
  };
  FakeClipboard clipboard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InlineTextState state(c.text);
    state.move_caret(c.caret, false);
    EXPECT_EQ(state.handle_key(c.input, clipboard.port()), c.outcome);
    EXPECT_EQ(state.text(), c.expected);
    EXPECT_EQ(state.caret(), c.expected_caret);
  }
}

TEST(InlineTextEditing, BackspaceDeletesASelectionFirst) {
  FakeClipboard clipboard;
  InlineTextState state(U"hello world");
  state.move_caret(2, false);
  state.move_caret(7, true);
  EXPECT_EQ(state.handle_key(key(InlineKey::backspace, false, false, true), clipboard.port()), KeyOutcome::changed);
  EXPECT_EQ(state.text(), U"heorld");
  EXPECT_EQ(state.caret(), 2u);
  EXPECT_FALSE(state.anchor());
}

TEST(InlineTextCaret, MovesAndSelections) {
  FakeClipboard clipboard;
  InlineTextState state(U"one two three");
  state.move_caret(5, false);

  // Shift+Right twice selects two characters; back onto the anchor leaves none.
  state.handle_key(key(InlineKey::right, true), clipboard.port());
  state.handle_key(key(InlineKey::right, true), clipboard.port());
  EXPECT_EQ(state.selection(), (IndexRange{5, 7}));
  state.handle_key(key(InlineKey::left, true), clipboard.port());
  state.handle_key(key(InlineKey::left, true), clipboard.port());
  EXPECT_FALSE(state.selection());
  EXPECT_FALSE(state.anchor());
  EXPECT_EQ(state.caret(), 5u);

  // Left with a selection and no Shift collapses to its start, no further.
  state.move_caret(9, true);
  EXPECT_EQ(state.handle_key(key(InlineKey::left), clipboard.port()), KeyOutcome::handled);
  EXPECT_EQ(state.caret(), 5u);
  EXPECT_FALSE(state.selection());
  state.move_caret(9, true);
  state.handle_key(key(InlineKey::right), clipboard.port());
  EXPECT_EQ(state.caret(), 9u);

  // Word moves, and Primary goes to the ends whatever the selection.
  state.handle_key(key(InlineKey::left, false, true), clipboard.port());
  EXPECT_EQ(state.caret(), 8u);
  state.handle_key(key(InlineKey::left, false, true), clipboard.port());
  EXPECT_EQ(state.caret(), 4u);
  state.handle_key(key(InlineKey::right, false, true), clipboard.port());
  EXPECT_EQ(state.caret(), 8u);
  state.move_caret(2, true);
  state.handle_key(key(InlineKey::right, false, true, true), clipboard.port());
  EXPECT_EQ(state.caret(), 13u);
  EXPECT_FALSE(state.selection());
  state.handle_key(key(InlineKey::home, true), clipboard.port());
  EXPECT_EQ(state.selection(), (IndexRange{0, 13}));
  state.handle_key(key(InlineKey::end), clipboard.port());
  EXPECT_EQ(state.caret(), 13u);
  state.handle_key(key(InlineKey::right), clipboard.port());
  EXPECT_EQ(state.caret(), 13u);

  const auto before = state.version();
  state.move_caret(1, false);
  EXPECT_GT(state.version(), before);
}

TEST(InlineTextClipboard, CopyCutPasteAndSelectAll) {
  FakeClipboard clipboard;
  InlineTextState state(U"alpha beta");
  EXPECT_EQ(state.handle_key(key(InlineKey::c, false, false, true), clipboard.port()), KeyOutcome::handled);
  EXPECT_FALSE(clipboard.content) << "copy with an empty selection copies nothing";

  state.move_caret(0, false);
  state.move_caret(5, true);
  state.handle_key(key(InlineKey::c, false, false, true), clipboard.port());
  EXPECT_EQ(clipboard.content, QString("alpha"));
  EXPECT_EQ(state.text(), U"alpha beta");

  EXPECT_EQ(state.handle_key(key(InlineKey::x, false, false, true), clipboard.port()), KeyOutcome::changed);
  EXPECT_EQ(state.text(), U" beta");

  clipboard.content = QString("A\r\nB");
  EXPECT_EQ(state.handle_key(key(InlineKey::v, false, false, true), clipboard.port()), KeyOutcome::changed);
  EXPECT_EQ(state.text(), U"A B beta");
  EXPECT_EQ(state.caret(), 3u);

  clipboard.content.reset();
  EXPECT_EQ(state.handle_key(key(InlineKey::v, false, false, true), clipboard.port()), KeyOutcome::handled);
  EXPECT_EQ(state.text(), U"A B beta");

  state.handle_key(key(InlineKey::a, false, false, true), clipboard.port());
  EXPECT_EQ(state.selection(), (IndexRange{0, 8}));
  EXPECT_EQ(state.handle_key(key(InlineKey::a, false, true, true), clipboard.port()), KeyOutcome::ignored);
  EXPECT_EQ(state.handle_key(key(InlineKey::a), clipboard.port()), KeyOutcome::ignored);

  InlineTextState empty;
  empty.select_all();
  EXPECT_FALSE(empty.anchor());
}

TEST(InlineTextComposition, KeysGoToTheInputMethodWhileComposing) {
  FakeClipboard clipboard;
  InlineTextState state(U"ab");
  EXPECT_TRUE(state.replace_text(std::nullopt, U"か", true, std::nullopt));
  EXPECT_EQ(state.marked(), (IndexRange{2, 3}));
  EXPECT_EQ(state.handle_key(key(InlineKey::enter), clipboard.port()), KeyOutcome::handled);
  EXPECT_EQ(state.handle_key(key(InlineKey::backspace), clipboard.port()), KeyOutcome::handled);
  EXPECT_EQ(state.text(), U"abか");
  EXPECT_EQ(state.handle_key(key(InlineKey::escape), clipboard.port()), KeyOutcome::cancel);
}

TEST(InlineTextComposition, PreeditThenCommitReplacesTheMarkedRange) {
  InlineTextState state(U"xy");
  state.move_caret(1, false);
  state.replace_text(std::nullopt, U"k", true, std::nullopt);
  state.replace_text(std::nullopt, U"\U0001F600a", true, Utf16Range{2, 2});
  EXPECT_EQ(state.text(), U"x\U0001F600ay");
  EXPECT_EQ(state.marked_range_utf16(), (Utf16Range{1, 4}));
  EXPECT_EQ(state.caret(), 2u) << "the input method's cursor after the pair";
  state.replace_text(std::nullopt, U"漢", false, std::nullopt);
  EXPECT_EQ(state.text(), U"x漢y");
  EXPECT_FALSE(state.marked());
  EXPECT_EQ(state.caret(), 2u);

  // An explicit UTF-16 range wins over selection and caret.
  EXPECT_TRUE(state.replace_text(Utf16Range{3, 0}, U"Z", false, std::nullopt));
  EXPECT_EQ(state.text(), U"Z");
  // A replacement that leaves the text as it was reports no change.
  EXPECT_FALSE(state.replace_text(Utf16Range{0, 1}, U"Z", false, std::nullopt));
}

TEST(InlineTextComposition, RangesReportedInUtf16) {
  InlineTextState state(U"\U0001F600bc");
  state.move_caret(3, false);
  state.move_caret(1, true);
  EXPECT_EQ(state.selected_range_utf16(), (Utf16Selection{2, 4, true}));
  const auto [text, used] = state.text_for_range(Utf16Range{0, 3});
  EXPECT_EQ(text, U"\U0001F600b");
  EXPECT_EQ(used, (Utf16Range{0, 3}));
  state.select_range(Utf16Range{2, 2});
  EXPECT_FALSE(state.selection());
  EXPECT_EQ(state.caret(), 1u);
  state.select_range(Utf16Range{0, 4});
  EXPECT_EQ(state.selection(), (IndexRange{0, 3}));
}

TEST(InlineTextPointer, ClicksSelectCaretsWordsAndAll) {
  InlineTextState state(U"foo, bar_baz!");
  state.click(2, 2, false);
  EXPECT_EQ(state.selection(), (IndexRange{0, 3}));
  EXPECT_FALSE(state.dragging());
  state.click(4, 2, false);  // the space after the comma: punctuation run ", "
  EXPECT_EQ(state.selection(), (IndexRange{3, 5}));
  state.click(7, 2, false);
  EXPECT_EQ(state.selection(), (IndexRange{5, 12})) << "underscore belongs to the word";
  state.click(50, 2, false);
  EXPECT_EQ(state.selection(), (IndexRange{12, 13}));
  state.click(1, 3, false);
  EXPECT_EQ(state.selection(), (IndexRange{0, 13}));

  state.click(2, 1, false);
  EXPECT_TRUE(state.dragging());
  EXPECT_TRUE(state.drag_to(6));
  EXPECT_EQ(state.selection(), (IndexRange{2, 6}));
  EXPECT_FALSE(state.drag_to(6));
  state.release();
  EXPECT_FALSE(state.drag_to(1));
  state.click(9, 1, true);
  EXPECT_EQ(state.selection(), (IndexRange{2, 9})) << "shift-click extends the selection from its anchor";

  InlineTextState empty;
  empty.click(0, 2, false);
  EXPECT_EQ(empty.caret(), 0u);
  EXPECT_FALSE(empty.selection());
}

}  // namespace
}  // namespace marvokel::editor
