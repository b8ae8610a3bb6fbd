#pragma once

#include <expected>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Key-context predicates: context names combined with "!", "&&", "||" and
// parentheses ("Editor && !Select && !Menu"). A name holds when it is one of
// the contexts on the focus chain.
namespace marvokel::keymap {

class ContextPredicate {
 public:
  static std::expected<std::shared_ptr<const ContextPredicate>, std::string> parse(std::string_view text);

  bool eval(const std::set<std::string, std::less<>>& contexts) const;
  const std::string& text() const { return text_; }

  struct Node;

 private:
  std::string text_;
  std::shared_ptr<const Node> root_;
};

struct ContextPredicate::Node {
  enum class Kind { name, negate, all, any };
  Kind kind = Kind::name;
  std::string name;
  std::vector<std::shared_ptr<const Node>> children;
};

}  // namespace marvokel::keymap
