#include "app/editor/text_input/InlineTextState.h"

#include <QChar>
#include <QList>
#include <QStringView>
#include <algorithm>

namespace marvokel::editor {

namespace {

bool is_white_space(char32_t c) { return QChar::isSpace(c); }
bool is_word_char(char32_t c) { return c == U'_' || QChar::isLetterOrNumber(c); }
std::size_t utf16_width(char32_t c) { return c > 0xFFFF ? 2 : 1; }

}  // namespace

std::u32string sanitize_inline_text(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c == U'\r') continue;
    out.push_back(c == U'\n' ? U' ' : c);
  }
  return out;
}

std::u32string to_u32(const QString& text) {
  const QList<uint> ucs4 = text.toUcs4();
  return std::u32string(ucs4.begin(), ucs4.end());
}

QString to_qstring(std::u32string_view text) { return QString::fromUcs4(text.data(), qsizetype(text.size())); }

std::size_t utf16_to_index(std::u32string_view text, std::size_t utf16) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    units += utf16_width(text[i]);
    if (units > utf16) return i;
  }
  return text.size();
}

std::size_t index_to_utf16(std::u32string_view text, std::size_t index) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < std::min(index, text.size()); ++i) units += utf16_width(text[i]);
  return units;
}

InlineTextState::InlineTextState(std::u32string_view text) : text_(sanitize_inline_text(text)), caret_(text_.size()) {}

std::optional<IndexRange> InlineTextState::selection() const {
  if (!anchor_ || *anchor_ == caret_) return std::nullopt;
  return IndexRange{std::min(*anchor_, caret_), std::max(*anchor_, caret_)};
}

void InlineTextState::move_caret(std::size_t index, bool extend) {
  marked_.reset();
  if (!extend) anchor_.reset();
  if (extend && !anchor_) anchor_ = caret_;
  caret_ = std::min(index, text_.size());
  if (extend && anchor_ == caret_) anchor_.reset();
  ++version_;
}

bool InlineTextState::delete_range(std::size_t start, std::size_t end) {
  if (start >= end) return false;
  text_.erase(start, end - start);
  caret_ = start;
  anchor_.reset();
  marked_.reset();
  ++version_;
  return true;
}

bool InlineTextState::delete_selection() {
  const auto range = selection();
  if (!range) return false;
  return delete_range(range->start, range->end);
}

void InlineTextState::select_all() {
  caret_ = text_.size();
  anchor_ = text_.empty() ? std::nullopt : std::optional<std::size_t>(0);
  marked_.reset();
  ++version_;
}

IndexRange InlineTextState::to_index_range(Utf16Range range) const {
  std::size_t a = utf16_to_index(text_, range.start);
  std::size_t b = utf16_to_index(text_, range.end);
  if (a > b) std::swap(a, b);
  return IndexRange{a, b};
}

bool InlineTextState::replace_text(std::optional<Utf16Range> range, std::u32string_view new_text, bool mark,
                                   std::optional<Utf16Range> selected) {
  const std::u32string before = text_;
  const std::u32string insert = sanitize_inline_text(new_text);
  IndexRange target{caret_, caret_};
  if (range) {
    target = to_index_range(*range);
  } else if (marked_) {
    target = *marked_;
  } else if (const auto sel = selection()) {
    target = *sel;
  }
  target.end = std::min(target.end, text_.size());
  target.start = std::min(target.start, target.end);

  text_.replace(target.start, target.end - target.start, insert);
  caret_ = target.start + insert.size();
  anchor_.reset();
  if (mark && !insert.empty()) {
    marked_ = IndexRange{target.start, caret_};
  } else {
    marked_.reset();
  }
  if (selected) {
    std::size_t a = target.start + utf16_to_index(insert, selected->start);
    std::size_t b = target.start + utf16_to_index(insert, selected->end);
    if (a > b) std::swap(a, b);
    if (a != b) anchor_ = a;
    caret_ = b;
  }
  ++version_;
  return text_ != before;
}

std::size_t InlineTextState::next_word_start(std::size_t index) const {
  std::size_t j = std::min(index, text_.size());
  while (j < text_.size() && !is_white_space(text_[j])) ++j;
  while (j < text_.size() && is_white_space(text_[j])) ++j;
  return j;
}

std::size_t InlineTextState::previous_word_start(std::size_t index) const {
  std::size_t j = std::min(index, text_.size());
  while (j > 0 && is_white_space(text_[j - 1])) --j;
  while (j > 0 && !is_white_space(text_[j - 1])) --j;
  return j;
}

KeyOutcome InlineTextState::handle_key(const InlineKeyInput& input, const InlineClipboard& clipboard) {
  if (marked_ && input.key != InlineKey::escape) return KeyOutcome::handled;
  const auto changed_or_handled = [](bool changed) { return changed ? KeyOutcome::changed : KeyOutcome::handled; };
  const std::size_t n = text_.size();
  switch (input.key) {
    case InlineKey::escape:
      return KeyOutcome::cancel;
    case InlineKey::enter:
      return KeyOutcome::commit;
    case InlineKey::backspace: {
      if (delete_selection()) return KeyOutcome::changed;
      std::size_t from = caret_ == 0 ? 0 : caret_ - 1;
      if (input.primary) {
        from = 0;
      } else if (input.alt) {
        from = previous_word_start(caret_);
      }
      return changed_or_handled(delete_range(from, caret_));
    }
    case InlineKey::del: {
      if (input.primary) return KeyOutcome::ignored;
      if (delete_selection()) return KeyOutcome::changed;
      const std::size_t to = input.alt ? next_word_start(caret_) : std::min(caret_ + 1, n);
      return changed_or_handled(delete_range(caret_, to));
    }
    case InlineKey::left:
    case InlineKey::right: {
      const bool left = input.key == InlineKey::left;
      if (input.primary) {
        move_caret(left ? 0 : n, input.shift);
        return KeyOutcome::handled;
      }
      if (const auto sel = selection(); sel && !input.shift) {
        move_caret(left ? sel->start : sel->end, false);
        return KeyOutcome::handled;
      }
      std::size_t to;
      if (left) {
        to = input.alt ? previous_word_start(caret_) : (caret_ == 0 ? 0 : caret_ - 1);
      } else {
        to = input.alt ? next_word_start(caret_) : std::min(caret_ + 1, n);
      }
      move_caret(to, input.shift);
      return KeyOutcome::handled;
    }
    case InlineKey::home:
    case InlineKey::end:
      move_caret(input.key == InlineKey::home ? 0 : n, input.shift);
      return KeyOutcome::handled;
    case InlineKey::a:
    case InlineKey::c:
    case InlineKey::x:
    case InlineKey::v: {
      if (!input.primary || input.alt) return KeyOutcome::ignored;
      if (input.key == InlineKey::a) {
        select_all();
        return KeyOutcome::handled;
      }
      if (input.key == InlineKey::v) {
        const auto pasted = clipboard.read_text ? clipboard.read_text() : std::nullopt;
        if (!pasted) return KeyOutcome::handled;
        return changed_or_handled(replace_text(std::nullopt, to_u32(*pasted), false, std::nullopt));
      }
      const auto sel = selection();
      if (sel && clipboard.write_text) {
        clipboard.write_text(to_qstring(std::u32string_view(text_).substr(sel->start, sel->end - sel->start)));
      }
      if (input.key == InlineKey::x) return changed_or_handled(delete_selection());
      return KeyOutcome::handled;
    }
    case InlineKey::other:
      break;
  }
  return KeyOutcome::ignored;
}

void InlineTextState::click(std::size_t index, int click_count, bool shift) {
  marked_.reset();
  index = std::min(index, text_.size());
  if (click_count <= 1) {
    move_caret(index, shift);
    dragging_ = true;
    return;
  }
  dragging_ = false;
  if (click_count >= 3) {
    select_all();
    return;
  }
  if (text_.empty()) {
    anchor_.reset();
    caret_ = 0;
    ++version_;
    return;
  }
  const std::size_t at = std::min(index, text_.size() - 1);
  const bool word = is_word_char(text_[at]);
  std::size_t start = at, end = at + 1;
  while (start > 0 && is_word_char(text_[start - 1]) == word) --start;
  while (end < text_.size() && is_word_char(text_[end]) == word) ++end;
  anchor_ = start;
  caret_ = end;
  ++version_;
}

bool InlineTextState::drag_to(std::size_t index) {
  if (!dragging_) return false;
  const std::size_t old = caret_;
  if (!anchor_) anchor_ = old;
  caret_ = std::min(index, text_.size());
  if (caret_ == old) return false;
  ++version_;
  return true;
}

std::optional<Utf16Range> InlineTextState::marked_range_utf16() const {
  if (!marked_) return std::nullopt;
  return Utf16Range{index_to_utf16(text_, marked_->start), index_to_utf16(text_, marked_->end)};
}

Utf16Selection InlineTextState::selected_range_utf16() const {
  const std::size_t anchor = anchor_.value_or(caret_);
  const std::size_t lo = std::min(anchor, caret_), hi = std::max(anchor, caret_);
  return Utf16Selection{index_to_utf16(text_, lo), index_to_utf16(text_, hi), caret_ < anchor};
}

std::pair<std::u32string, Utf16Range> InlineTextState::text_for_range(Utf16Range range) const {
  const IndexRange r = to_index_range(range);
  return {text_.substr(r.start, r.end - r.start), Utf16Range{index_to_utf16(text_, r.start), index_to_utf16(text_, r.end)}};
}

void InlineTextState::select_range(Utf16Range range) {
  const IndexRange r = to_index_range(range);
  anchor_ = r.start == r.end ? std::nullopt : std::optional<std::size_t>(r.start);
  caret_ = r.end;
  ++version_;
}

}  // namespace marvokel::editor
