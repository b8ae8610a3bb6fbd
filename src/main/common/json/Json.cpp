#include "common/json/Json.h"
#include "common/json/LastWins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

namespace marvokel::json {
namespace {

// How the parser's names of what it met or wanted read in a sentence.
std::string token_in_words(std::string_view name) {
  if (name == "string literal") return "a text value";
  if (name == "number literal") return "a number";
  if (name.ends_with(" literal") && !name.starts_with('\'')) return std::string(name.substr(0, name.size() - 8));
  if (name == "'[', '{', or a literal") return "a value";
  if (name == "end of input") return "the end";
  return std::string(name);
}

// Why the parser stopped, in words. `detail` is the parser's own account
// after its "syntax error while parsing ... - " frame.
std::string reason_in_words(int id, std::string_view detail, bool at_end, bool at_slash) {
  if (id == 406) return "a number too large to read";
  if (at_end || detail.starts_with("unexpected end of input")) return "the text ends before the document is complete";
  if (detail.contains("expected end of input")) return "more text follows the end of the document";
  if (detail.starts_with("invalid string: control character"))
    return "a line break or control character inside a text value";
  if (detail.starts_with("invalid string: ill-formed UTF-8")) return "bytes that are not UTF-8 text";
  if (detail.starts_with("invalid string: missing closing quote")) return "a text value without its closing quote";
  if (detail.starts_with("invalid string")) return "a text value with a broken escape";
  if (detail.starts_with("invalid number")) return "a number that is not written as JSON numbers are";
  if (at_slash || detail.starts_with("invalid comment")) return "a comment, which JSON does not allow";
  if (detail.starts_with("invalid literal")) return "a word that is no JSON value";
  if (detail.starts_with("unexpected ")) {
    std::string_view found = detail.substr(11);
    std::string_view wanted;
    if (const auto expected = found.find("; expected "); expected != std::string_view::npos) {
      wanted = found.substr(expected + 11);
      found = found.substr(0, expected);
    }
    std::string words = "found " + token_in_words(found);
    if (!wanted.empty()) words += " where " + token_in_words(wanted) + " should be";
    return words;
  }
  return "it is not JSON";
}

// The parser's message, "[json.exception.parse_error.101] parse error at line
// 1, column 54: syntax error while parsing value - ...", said in words, with
// the line and column (in characters) of the byte it stopped at.
std::string parse_error_text(std::string_view text, std::size_t position, const nlohmann::detail::exception& ex) {
  const std::size_t at = std::min(position == 0 ? 0 : position - 1, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column;
    }
  }
  const std::string_view what = ex.what();
  std::string_view detail;
  if (const auto dash = what.find(" - "); dash != std::string_view::npos) detail = what.substr(dash + 3);
  const bool at_end = position > text.size();
  const bool at_slash = !at_end && text[at] == '/';
  return fmt::format("invalid JSON at line {}, column {}: {}", line, column,
                     reason_in_words(ex.id, detail, at_end, at_slash));
}

// Builds the document like nlohmann's own DOM parser, but refuses excessive
// nesting and, unless asked to let the later one win, duplicate keys
// (nlohmann silently keeps one of them).
class StrictSax {
 public:
  // With `repeated`, a key given twice is noted there (and the later value
  // wins) instead of failing.
  StrictSax(std::string_view text, Json& root, bool last_wins, std::vector<KeyPath>* repeated = nullptr)
      : text_(text), root_(root), last_wins_(last_wins || repeated != nullptr), repeated_(repeated) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
  bool string(Json::string_t& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& k) {
    Frame& top = stack_.back();
    if (!top.keys.insert(k).second) {
      if (!last_wins_) return fail(fmt::format("duplicate key \"{}\"", k));
      if (repeated_) note_repeat(k);
    }
    pending_key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) error_ = parse_error_text(text_, position, ex);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Json* value;
    std::unordered_set<std::string> keys;
    std::string name;  // its key, or its position, in the container above
  };

  void note_repeat(const std::string& key) {
    KeyPath path;
    for (std::size_t i = 1; i < stack_.size(); ++i) path.push_back(stack_[i].name);
    path.push_back(key);
    if (std::find(repeated_->begin(), repeated_->end(), path) == repeated_->end())
      repeated_->push_back(std::move(path));
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Places a value in the current container (or as the root) and returns
  // where it now lives. Only the innermost container changes, so pointers to
  // the containers above it stay valid.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back().value;
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[pending_key_];
    slot = std::move(v);
    return &slot;
  }

  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }

  bool open(Json&& container) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth)
      return fail(fmt::format("nesting deeper than {} levels", kMaxDepth));
    std::string name;
    if (!stack_.empty()) {
      const Json& parent = *stack_.back().value;
      name = parent.is_array() ? std::to_string(parent.size()) : pending_key_;
    }
    Json* where = place(std::move(container));
    stack_.push_back(Frame{where, {}, std::move(name)});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  std::string_view text_;
  Json& root_;
  bool last_wins_;
  std::vector<KeyPath>* repeated_;
  std::vector<Frame> stack_;
  std::string pending_key_;
  std::string error_;
};

void append_string(const std::string& text, Solidus solidus, std::string& out) {
  const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  if (solidus == Solidus::plain) {
    out += quoted;
    return;
  }
  for (char c : quoted) {
    if (c == '/') out += '\\';
    out += c;
  }
}

// nlohmann's own float output is round-trip but now and then one digit longer
// than needed; std::to_chars gives the shortest digits.
void append_compact(const Json& value, Solidus solidus, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string(key, solidus, out);
        out += ':';
        append_compact(member, solidus, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        append_compact(item, solidus, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      append_string(value.get_ref<const std::string&>(), solidus, out);
      return;
    case Json::value_t::number_float: {
      char buffer[32];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
      const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
      out += text;
      // A float stays recognisably a float: 1.0, not 1.
      if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
      return;
    }
    default:  // null, booleans, integers, binary (written as nlohmann does)
      out += value.dump();
      return;
  }
}

std::expected<Json, std::string> parse_document(std::string_view text, bool last_wins,
                                                std::vector<KeyPath>* repeated = nullptr) {
  Json root;
  StrictSax sax(text, root, last_wins, repeated);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("invalid JSON: ") + e.what());
  }
  if (!ok) return std::unexpected(sax.error().empty() ? std::string("invalid JSON") : sax.error());
  return root;
}

}  // namespace

std::expected<Json, std::string> parse_strict(std::string_view text) { return parse_document(text, false); }

std::expected<Json, std::string> parse_last_wins(std::string_view text) { return parse_document(text, true); }

std::expected<Json, std::string> parse_noting_repeats(std::string_view text, std::vector<KeyPath>& repeated) {
  repeated.clear();
  return parse_document(text, true, &repeated);
}

bool all_finite(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_float:
      return std::isfinite(value.get<double>());
    case Json::value_t::array:
    case Json::value_t::object:
      for (const auto& item : value)
        if (!all_finite(item)) return false;
      return true;
    default:
      return true;
  }
}

std::expected<std::string, std::string> write_compact(const Json& value, Solidus solidus) {
  if (!all_finite(value)) return std::unexpected(std::string("a number is not finite"));
  std::string out;
  append_compact(value, solidus, out);
  return out;
}

}  // namespace marvokel::json
