#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvokel::editor {

// A range of the platform text input, in UTF-16 code units.
struct Utf16Range {
  std::size_t start = 0, end = 0;
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

// The selected range as the platform text input reports it.
struct Utf16Selection {
  std::size_t start = 0, end = 0;
  bool reversed = false;  // the caret lies before the anchor
  friend bool operator==(const Utf16Selection&, const Utf16Selection&) = default;
};

struct IndexRange {
  std::size_t start = 0, end = 0;
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// Removes every carriage return and turns every line feed into a space: the
// edited text is one line.
std::u32string sanitize_inline_text(std::u32string_view text);
std::u32string to_u32(const QString& text);
QString to_qstring(std::u32string_view text);

// Conversions between UTF-16 offsets and scalar indices of `text`. An offset
// inside a surrogate pair counts as the pair's start; both clamp to the end.
std::size_t utf16_to_index(std::u32string_view text, std::size_t utf16);
std::size_t index_to_utf16(std::u32string_view text, std::size_t index);

// Keys the inline editor handles, by name.
enum class InlineKey { escape, enter, backspace, del, left, right, home, end, a, c, x, v, other };

struct InlineKeyInput {
  InlineKey key = InlineKey::other;
  bool shift = false;
  bool alt = false;
  bool primary = false;  // the platform's shortcut modifier: Ctrl here
};

enum class KeyOutcome {
  ignored,    // falls through to the platform text input
  handled,    // stopped; re-render only
  changed,    // the text changed: refresh the input method, call the change callback
  commit,
  cancel,
};

// The clipboard as the inline editor sees it (text only).
struct InlineClipboard {
  std::function<std::optional<QString>()> read_text;
  std::function<void(const QString&)> write_text;
};

// The text being typed into a text annotation: caret, selection, input-method
// composition. Indices count Unicode scalar values. UI thread only.
class InlineTextState {
 public:
  explicit InlineTextState(std::u32string_view text = {});

  const std::u32string& text() const { return text_; }
  QString qtext() const { return to_qstring(text_); }
  std::size_t caret() const { return caret_; }
  std::optional<std::size_t> anchor() const { return anchor_; }
  std::optional<IndexRange> marked() const { return marked_; }
  std::uint64_t version() const { return version_; }
  bool dragging() const { return dragging_; }
  // The ordered selection; none when empty.
  std::optional<IndexRange> selection() const;

  void move_caret(std::size_t index, bool extend);
  bool delete_selection();
  void select_all();
  // Replaces `range` (UTF-16; else the marked range, else the selection,
  // else the empty range at the caret) with the sanitised `text`. With
  // `mark`, non-empty text becomes the marked range. `selected` (UTF-16,
  // relative to the new text) places anchor and caret. True when the text
  // differs from before.
  bool replace_text(std::optional<Utf16Range> range, std::u32string_view text, bool mark,
                    std::optional<Utf16Range> selected);

  KeyOutcome handle_key(const InlineKeyInput& key, const InlineClipboard& clipboard);

  // Pointer: `index` is the index under the pointer (from the layout).
  void click(std::size_t index, int click_count, bool shift);
  bool drag_to(std::size_t index);
  void release() { dragging_ = false; }

  // Platform text input queries and commands (UTF-16 at this interface).
  std::optional<Utf16Range> marked_range_utf16() const;
  Utf16Selection selected_range_utf16() const;
  std::pair<std::u32string, Utf16Range> text_for_range(Utf16Range range) const;
  void unmark() { marked_.reset(); }
  void select_range(Utf16Range range);

  std::size_t next_word_start(std::size_t index) const;
  std::size_t previous_word_start(std::size_t index) const;

 private:
  IndexRange to_index_range(Utf16Range range) const;
  bool delete_range(std::size_t start, std::size_t end);

  std::u32string text_;
  std::size_t caret_ = 0;
  std::optional<std::size_t> anchor_;
  std::optional<IndexRange> marked_;
  std::uint64_t version_ = 0;
  bool dragging_ = false;
};

}  // namespace marvokel::editor
