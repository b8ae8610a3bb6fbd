#include "common/json/CutDocument.h"

#include <cctype>

namespace marvokel::json {

std::optional<std::string> close_cut_document(std::string_view text) {
  std::string open;  // the containers open at this point, outermost first
  bool in_string = false;
  bool escaped = false;
  std::optional<std::size_t> cut;  // where the kept text ends
  std::string closers;             // what closes the containers open there

  const auto keep_through = [&](std::size_t end) {
    cut = end;
    closers.assign(open.rbegin(), open.rend());
    for (char& c : closers) c = c == '{' ? '}' : ']';
  };
  // Root object, or an array that is one of its members.
  const auto at_record_level = [&] { return open == "{" || open == "{["; };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (open.empty()) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (c != '{') return std::nullopt;
      open.push_back(c);
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '{':
      case '[':
        open.push_back(c);
        if (c == '[' && open == "{[") keep_through(i + 1);  // an array of records begins
        break;
      case '}':
      case ']': {
        if (open.back() != (c == '}' ? '{' : '[')) return std::nullopt;  // not JSON at all
        open.pop_back();
        if (open.empty()) return std::nullopt;  // the document is whole: nothing to mend here
        if (at_record_level()) keep_through(i + 1);
        break;
      }
      default: break;
    }
  }
  if (!cut) return std::nullopt;
  return std::string(text.substr(0, *cut)) + closers;
}

}  // namespace marvokel::json
